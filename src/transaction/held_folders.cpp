/*
 * Resolves names relative to a destination into open folder handles, walking down step by step and
 * keeping what it opens in maps for the next lookup. Open has to succeed first, because lookups
 * start from the root it stores; the private folder is held apart and may be opened later. Callers
 * get plain pointers to the held folders, which end when a Forget method or a reopening closes the
 * handle. MakeLevel and MakePrivateSub create through the same handles but do not hold the new
 * folder.
 */
#include "transaction/held_folders.h"

#include "text/mbcs_search.h"
#include "text/path_text.h"
#include "transaction/private_folder.h"

namespace kest {

namespace {

// A level on the way that is a private folder: refused as a folder nobody may enter.
CResult PrivateOnTheWay() { return CResult::Failure(kFileAccessDenied, "CreateFile"); }

// Splits `name` at its last backslash (a double-byte character's trail byte is never one).
void Split(const std::string& name, std::string& folder, std::string& leaf) {
    // "0\t1" splits into "0\" and "t1", and "a.txt" into "" and "a.txt". The folder part keeps its
    // backslash because Level counts a step only where a backslash ends it.
    const std::size_t backslash = CMbcsSearch::Active().FindLast(name, '\\');
    if (backslash == CMbcsSearch::npos) {
        folder.clear();
        leaf = name;
        return;
    }
    folder = name.substr(0, backslash + 1);
    leaf = name.substr(backslash + 1);
}

}  // namespace

CResult CHeldFolders::Open(const std::string& destination, const std::string& privateName) {
    m_levels.clear();
    m_subs.clear();
    m_private.reset();
    m_privateFolders.clear();
    CResult opened = Files().OpenFolder(destination, m_root);
    if (!opened) return opened;
    std::vector<std::string> names;
    if (m_root->List(names)) {
        for (const std::string& name : names) {
            CEntryInfo info;
            if (IsPrivateFolderName(name) && m_root->Query(name, info) && info.isDirectory)
                m_privateFolders.push_back(info.stamp.id);
        }
    }
    if (privateName.empty()) return CResult();
    return OpenPrivate(privateName);
}

CResult CHeldFolders::OpenPrivate(const std::string& privateName) {
    m_privateName = privateName;
    m_subs.clear();
    if (!m_root) return CResult::Failure(kFilePathNotFound, "CreateFile");
    CResult opened = m_root->OpenFolder(privateName, m_private);
    if (!opened) return opened;
    CFileIdentity id;
    // A private folder made after Open listed the destination is not in the list yet; adding it
    // here keeps it from being entered as a level. One already noted is not added twice.
    if (m_private->Identity(id)) {
        bool known = false;
        for (const CFileIdentity& other : m_privateFolders) known = known || other == id;
        if (!known) m_privateFolders.push_back(id);
    }
    return CResult();
}

CResult CHeldFolders::OpenLevelStep(const std::string& key, IFolder& parent,
                                    const std::string& step, IFolder*& folder) {
    std::unique_ptr<IFolder> opened;
    CResult result = parent.OpenFolder(step, opened);
    if (!result) return result;
    CFileIdentity id;
    result = opened->Identity(id);
    if (!result) return result;
    // The comparison needs an open handle, so the step is opened first; when it is refused,
    // `opened` closes it on return and m_levels stays unchanged.
    for (const CFileIdentity& other : m_privateFolders) {
        if (other == id) return PrivateOnTheWay();
    }
    folder = opened.get();
    m_levels[key] = std::move(opened);
    return CResult();
}

// For "a\b\" the loop opens "a" under the root with the key "A\", then "b" under that with the key
// "A\B\"; "" skips the loop and yields the root. Text after the last backslash is ignored. On
// failure `folder` may point at the last level reached, so test the result before using it.
CResult CHeldFolders::Level(const std::string& relative, IFolder*& folder) {
    folder = m_root.get();
    if (!folder) return CResult::Failure(kFilePathNotFound, "CreateFile");
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t start = 0;
    for (std::size_t backslash = search.Find(relative, 0, '\\'); backslash != CMbcsSearch::npos;
         backslash = search.Find(relative, start, '\\')) {
        // One handle for every spelling that differs only in case.
        const std::string key = UpperAscii(relative.substr(0, backslash + 1));
        const auto held = m_levels.find(key);
        if (held != m_levels.end()) {
            folder = held->second.get();
        } else {
            IFolder* parent = folder;
            const CResult opened =
                OpenLevelStep(key, *parent, relative.substr(start, backslash - start), folder);
            if (!opened) return opened;
        }
        start = backslash + 1;
    }
    return CResult();
}

CResult CHeldFolders::ParentOf(const std::string& relative, IFolder*& folder, std::string& leaf) {
    std::string level;
    Split(relative, level, leaf);
    return Level(level, folder);
}

CResult CHeldFolders::Private(IFolder*& folder) {
    folder = m_private.get();
    if (!folder) return CResult::Failure(kFileNotFound, "CreateFile");
    return CResult();
}

CResult CHeldFolders::PrivateSub(const std::string& sub, IFolder*& folder) {
    CResult result = Private(folder);
    if (!result) return result;
    const auto held = m_subs.find(sub);
    if (held != m_subs.end()) {
        folder = held->second.get();
        return CResult();
    }
    std::unique_ptr<IFolder> opened;
    result = m_private->OpenFolder(sub, opened);
    if (!result) return result;
    folder = opened.get();
    m_subs[sub] = std::move(opened);
    return CResult();
}

CResult CHeldFolders::InPrivate(const std::string& name, IFolder*& folder, std::string& leaf) {
    std::string sub;
    Split(name, sub, leaf);
    if (sub.empty()) return Private(folder);
    // m_subs is keyed without the backslash, the form in which the sub-folder is also opened.
    sub.pop_back();
    return PrivateSub(sub, folder);
}

CResult CHeldFolders::MakeLevel(const std::string& relative) {
    std::string parentLevel;
    std::string leaf;
    // "a\b\" loses its final backslash and splits into "a\" and "b". The level above must already
    // exist, so nested levels have to be made from the top down.
    Split(relative.substr(0, relative.size() - 1), parentLevel, leaf);
    IFolder* parent = nullptr;
    const CResult opened = Level(parentLevel, parent);
    if (!opened) return opened;
    return parent->MakeFolder(leaf);
}

CResult CHeldFolders::MakePrivateSub(const std::string& sub) {
    IFolder* folder = nullptr;
    const CResult opened = Private(folder);
    if (!opened) return opened;
    return folder->MakeFolder(sub);
}

void CHeldFolders::Forget(const std::string& relative) {
    if (relative.empty()) {
        m_subs.clear();
        m_private.reset();
        m_levels.clear();
        m_root.reset();
        return;
    }
    const std::string key = UpperAscii(relative);
    for (auto held = m_levels.begin(); held != m_levels.end();) {
        // Keys end in a backslash, so the prefix "A\" matches "A\" and "A\B\" but not "AB\".
        if (held->first.compare(0, key.size(), key) == 0) {
            held = m_levels.erase(held);
        } else {
            ++held;
        }
    }
}

// The folder's identity stays in m_privateFolders, so it is still refused as a level; Private
// fails until the folder is opened again.
void CHeldFolders::ForgetPrivate() {
    m_subs.clear();
    m_private.reset();
}

}  // namespace kest
