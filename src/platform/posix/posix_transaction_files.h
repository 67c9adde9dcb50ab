// The install transaction's file calls for the native build (see IFileSystem).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest {

bool PosixMoveNoReplace(const std::string& from, const std::string& to);
bool PosixMakeHardLink(const std::string& link, const std::string& existing);
bool PosixRemoveEmptyDirectory(const std::string& path);
bool PosixListNames(const std::string& folder, const std::string& prefix,
                    std::vector<std::string>& names);
bool PosixFreeBytes(const std::string& folder, std::uint64_t& bytes);
std::unique_ptr<IHeldFile> PosixCreateHeldFile(const std::string& path);
// The held file of a descriptor opened for it (closed with it).
std::unique_ptr<IHeldFile> PosixHeldFile(int fd);

}  // namespace kest
