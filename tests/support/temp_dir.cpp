/*
 * Gives each test object its own randomly named folder and removes it with all its content on
 * destruction. The folder's path is kept in two spellings, native for the helpers' own file access
 * and Windows form for the code under test; on a Windows build they are the same. Helpers take
 * paths relative to the folder, written with backslashes, and mostly report failure through their
 * result instead of throwing.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace kest::test {
namespace {

#ifndef _WIN32
std::string ToNativeSeparators(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}
#endif

std::string ToWindowsForm(const std::string& native) {
#ifdef _WIN32
    return native;
#else
    // "/tmp/kest-0000002a" becomes "Z:\tmp\kest-0000002a", the form NativeOf turns back.
    std::string win = "Z:" + native;
    for (char& c : win) {
        if (c == '/') c = '\\';
    }
    return win;
#endif
}

// Clears read-only marks so that the folder can be removed.
void MakeAllWritable(const fs::path& root) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // An error here does not end the walk, because increment sets `ec` anew before the loop
        // tests it.
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

}  // namespace

CTempDir::CTempDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
#ifndef _WIN32
    // Replaces the folder found above, so the environment's choice of temporary folder has no
    // effect here.
    base = "/tmp";
#endif
    // The clock is mixed in so that seeds still differ where random_device repeats its values.
    std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "kest-%08llx",
                      static_cast<unsigned long long>(random() & 0xffffffffu));
        fs::path candidate = base / name;
        // create_directory returns false for a folder that already exists, so a name in use leads
        // to another try and never to a shared folder.
        if (fs::create_directory(candidate, ec) && !ec) {
            m_native = candidate.string();
            m_win = ToWindowsForm(m_native);
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder under " << base.string();
}

CTempDir::~CTempDir() {
    // Empty when the constructor found no free name; there is nothing to remove then.
    if (m_native.empty()) return;
    MakeAllWritable(m_native);
    std::error_code ec;
    fs::remove_all(m_native, ec);
}

std::string CTempDir::Native(const std::string& relative) const {
    if (relative.empty()) return m_native;
#ifdef _WIN32
    return m_native + "\\" + relative;
#else
    return m_native + "/" + ToNativeSeparators(relative);
#endif
}

std::string CTempDir::Win(const std::string& relative) const {
    return relative.empty() ? m_win : m_win + "\\" + relative;
}

bool CTempDir::WriteFile(const std::string& relative, const std::string& contents) const {
    fs::path path = Native(relative);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return static_cast<bool>(out);
}

bool CTempDir::ReadFile(const std::string& relative, std::string* contents) const {
    std::ifstream in(fs::path(Native(relative)), std::ios::binary);
    if (!in) return false;
    contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool CTempDir::IsFile(const std::string& relative) const {
    std::error_code ec;
    return fs::is_regular_file(Native(relative), ec);
}

bool CTempDir::IsDirectory(const std::string& relative) const {
    std::error_code ec;
    return fs::is_directory(Native(relative), ec);
}

bool CTempDir::MakeDirectory(const std::string& relative) const {
    std::error_code ec;
    fs::create_directories(Native(relative), ec);
    // Asks for the end state because create_directories also returns false when the folder was
    // already there.
    return fs::is_directory(Native(relative), ec);
}

bool CTempDir::SetReadOnly(const std::string& relative, bool readOnly) const {
    std::error_code ec;
    if (readOnly) {
        fs::permissions(Native(relative),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    } else {
        // Gives back the owner's write bit only: 0664 becomes 0444 when set read-only and 0644
        // afterwards.
        fs::permissions(Native(relative), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    return !ec;
}

}  // namespace kest::test
