/*
 * A new record holds only its name; destroying it frees attached details.
 */
#include "script/kest_files_record.h"

#include <utility>

namespace kest {

CKestFilesRecord::CKestFilesRecord(std::string groupName) : m_groupName(std::move(groupName)) {}

CKestFilesRecord::~CKestFilesRecord() = default;

}  // namespace kest
