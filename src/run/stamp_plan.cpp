/*
 * Decides where a stamp would go and predicts whether it can be written, by opening keys only.
 * StampTargetOf splits the key path and checks root, subkey and entry; PlanStamp turns a problem
 * into a reason, or else probes the registry from the full key upwards. Every way out of PlanStamp
 * sets `reason`, whether or not the stamp is writable.
 */
#include "run/stamp_plan.h"

#include "paths/path_rules.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "text/mbcs_search.h"

namespace kest {

CStampTarget StampTargetOf(const std::string& keyPath, const std::string& entry) {
    CStampTarget target;
    SplitRegistryKeyPath(keyPath, &target.rootName, &target.subKey);
    target.root = RootKeyFromName(target.rootName);
    if (target.root == kNoKey) {
        target.problem = CStampTarget::CProblem::UnknownRoot;
        return target;
    }
    // `reason` is filled only for a bad key or entry; for an unknown root it stays empty and
    // PlanStamp words its own.
    target.reason = StampKeyProblem(target.subKey, entry);
    if (!target.reason.empty()) target.problem = CStampTarget::CProblem::BadKeyOrEntry;
    return target;
}

// The stamp key is written when it can be opened for writing; a missing key when its nearest
// existing parent lets keys be created below it. Nothing is created.
CPlannedStamp PlanStamp(const std::string& keyPath, const std::string& entry) {
    CPlannedStamp stamp;
    stamp.key = keyPath;
    stamp.entry = entry;
    const CStampTarget target = StampTargetOf(keyPath, entry);
    const std::string& rootName = target.rootName;
    if (target.problem == CStampTarget::CProblem::UnknownRoot) {
        stamp.reason = "\"" + rootName + "\" is not a registry root: no stamp is written";
        return stamp;
    }
    if (target.problem == CStampTarget::CProblem::BadKeyOrEntry) {
        stamp.reason = target.reason;
        return stamp;
    }
    const RegKey root = target.root;
    IRegistry& registry = Registry();
    const CMbcsSearch search = CMbcsSearch::Active();
    std::string key = target.subKey;
    CKeyAccess access = CKeyAccess::Write;
    while (true) {
        CRegistryKey opened(registry);
        const long rc = registry.OpenKeyWithAccess(root, key, access, opened.Out());
        if (rc == kRegSuccess) {
            stamp.writable = true;
            stamp.reason = access == CKeyAccess::Write ? "the key exists"
                                                       : "the key is created below " + rootName +
                                                             (key.empty() ? "" : "\\" + key);
            return stamp;
        }
        if (rc != kRegFileNotFound || key.empty()) {
            stamp.reason = ErrorText(RegistryError(rc, "RegOpenKeyEx"), CErrorTextForm::OneLine);
            return stamp;
        }
        // Climbs one level per round: if "SOFTWARE\A\B" is missing, "SOFTWARE\A" is tried next,
        // now for the right to create subkeys. After the last backslash the key is empty, meaning
        // the root itself, and a failure there ends the loop. The search respects multibyte
        // characters, whose second byte can equal a backslash in some code pages.
        const std::size_t backslash = search.FindLast(key, '\\');
        key = backslash == CMbcsSearch::npos ? std::string() : key.substr(0, backslash);
        access = CKeyAccess::CreateSubKey;
    }
}

}  // namespace kest
