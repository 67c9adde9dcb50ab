/*
 * Writes a record list back out as script text, and compares two record lists field by field.
 * Writing puts down the creator line and a separator, then passes each record to a group writer
 * derived from CClientKestScript that overrides only the stripping of names, so the group layout
 * stays in one place. Comparing walks both lists in step and stops at the first difference, which
 * comes back as one line of text; an empty string means that none was found.
 */
#include "script/canonical_script.h"

#include "script/client_kest_script.h"
#include "script/script_keywords.h"

namespace kest {

namespace {

// The group writer of the program, with every file name written whole.
class CNameKeepingWriter final : public CClientKestScript {
  public:
    // WriteGroup calls this on its copy of each file name just before writing it, so doing nothing
    // here is enough to keep "res\app.ico" whole.
    void StripToFileName(std::string&) override {}
};

std::string Change(const char* what, const std::string& before, const std::string& after) {
    return std::string(what) + " \"" + before + "\" would become \"" + after + "\"";
}

// The first difference between two groups, without the group's name.
std::string GroupDifference(const CKestFilesRecord& a, const CKestFilesRecord& b) {
    if (a.GetGroupName() != b.GetGroupName())
        return Change("the name", a.GetGroupName(), b.GetGroupName());
    // ConfirmPath is not const: the details come as the records hold them.
    CDestPathDetails* da = a.GetDetails();
    CDestPathDetails* db = b.GetDetails();
    // The casts below rely on both kinds being equal. A record without details counts as a
    // difference, even when both lack them.
    if (!da || !db || da->Kind() != db->Kind()) return "the kind of destination would change";
    if (da->GetSubDir() != db->GetSubDir())
        return Change("SUB_DIR", da->GetSubDir(), db->GetSubDir());
    if (da->Kind() == CDestKind::Absolute) {
        if (da->ConfirmPath() != db->ConfirmPath()) return "CLIENT_CONFIRM_PATH would change";
    } else {
        const auto* ra = static_cast<const CRelativePathDetails*>(da);
        const auto* rb = static_cast<const CRelativePathDetails*>(db);
        if (ra->GetLocRegKey() != rb->GetLocRegKey())
            return Change("LOC_REG_KEY", ra->GetLocRegKey(), rb->GetLocRegKey());
        if (ra->GetLocRegEntry() != rb->GetLocRegEntry())
            return Change("LOC_REG_ENTRY", ra->GetLocRegEntry(), rb->GetLocRegEntry());
    }
    const std::vector<std::string>& fa = a.GetFiles();
    const std::vector<std::string>& fb = b.GetFiles();
    // The shared positions are compared before the counts, so {a, b} against {a, c, d} reports b
    // becoming c, while {a} against {a, b} falls through to the count. A changed order is a
    // difference too.
    for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i) {
        if (fa[i] != fb[i]) return Change("the file", fa[i], fb[i]);
    }
    if (fa.size() != fb.size()) return "the number of files would change";
    if (a.GetRegKey() != b.GetRegKey()) return Change("REG_KEY", a.GetRegKey(), b.GetRegKey());
    if (a.GetRegEntry() != b.GetRegEntry())
        return Change("REG_ENTRY", a.GetRegEntry(), b.GetRegEntry());
    return std::string();
}

}  // namespace

std::string WriteCanonicalScript(const std::string& creator, const CKestFilesRecordList& records) {
    CNameKeepingWriter writer;
    std::string text;
    text.append(KEY_CREATING_APPLICATION).append("[").append(creator).append("]").append(LINE_END);
    text.append(SEPARATOR_LINE).append(LINE_END);
    for (const auto& record : records) writer.WriteFilesRecord(record.get(), text);
    return text;
}

std::string RecordListDifference(const CKestFilesRecordList& before,
                                 const CKestFilesRecordList& after) {
    // Groups are matched by position, not by name: one inserted at the front shows up as a changed
    // name of the first group.
    for (std::size_t g = 0; g < before.size() && g < after.size(); ++g) {
        const std::string difference = GroupDifference(*before[g], *after[g]);
        if (!difference.empty()) {
            return "group \"" + before[g]->GetGroupName() + "\": " + difference;
        }
    }
    if (before.size() != after.size()) {
        return std::to_string(before.size()) + " groups would become " +
               std::to_string(after.size());
    }
    return std::string();
}

}  // namespace kest
