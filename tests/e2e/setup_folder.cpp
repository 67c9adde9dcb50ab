/*
 * Builds the files and registry values a scenario starts from, and reads back what a run left.
 * Constructing a CSetupFolder clears the scenario's folder, so scripts and sources are written
 * after that. Source content follows from name and size alone, so a test can compute the expected
 * bytes again without keeping a copy. Failures while preparing files throw, while the checks and
 * the registry helpers that return a result report by bool.
 */
#include "setup_folder.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace kest {

namespace e2e {

const char* const kTestKey = "Software\\KestUnpackE2E";

void WriteWholeFile(const std::string& path, const std::string& contents) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot create " + path);
    bool ok = std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path);
}

// m_path is built from m_base, so m_base must stay declared first in the class.
CSetupFolder::CSetupFolder(const std::string& root, const std::string& name)
    : m_base(root + "\\" + name), m_path(m_base + "\\setup") {
    RemoveTree(m_base);
    if (!MakeDirectories(m_path)) throw std::runtime_error("cannot create " + m_path);
}

void CSetupFolder::WriteScript(const std::vector<CGroupSpec>& groups) {
    WriteWholeFile(m_path + "\\Setup.qsx", ScriptText("E2E", groups));
}

void CSetupFolder::WriteSource(const std::string& name, std::size_t size) {
    WriteWholeFile(m_path + "\\" + name, ExpectedSourceContent(name, size));
}

// For "a.txt" the first byte is 'a' + (0 + 5 + 97) % 26, which is 'y'. The name must not be empty
// when size is above 0, because its length is a divisor.
std::string ExpectedSourceContent(const std::string& name, std::size_t size) {
    std::string content;
    content.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        content += static_cast<char>('a' + (i * 7 + name.size() + name[i % name.size()]) % 26);
    return content;
}

// True for a directory as well as for a file.
bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadFileBytes(const std::string& path, std::string& contents) {
    contents.clear();
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0) contents.append(buffer, n);
    std::fclose(in);
    return true;
}

bool RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // `continue` in a do-while still evaluates the condition, so the next entry is
            // fetched.
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // A folder that still holds something cannot be removed, so failures further down show up here
    // although the recursive results are ignored. A path that was already absent counts as
    // removed.
    return RemoveDirectoryA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

bool MakeDirectories(const std::string& path) {
    // Starts behind the drive prefix: "C:\a\b" creates "C:\a" at i = 4 and "C:\a\b" at i = 6.
    // Levels that exist are accepted.
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            std::string prefix = path.substr(0, i);
            if (!CreateDirectoryA(prefix.c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        }
    }
    return true;
}

void ResetTestKey() { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }

// Accepts only REG_SZ values that fit the buffer; on failure `value` keeps what it held.
bool ReadStamp(const std::string& subKey, const std::string& name, std::string& value) {
    char data[256] = {};
    DWORD size = sizeof(data) - 1;
    DWORD type = 0;
    std::string key = std::string(kTestKey) + "\\" + subKey;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, &type, data,
                     &size) != ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

bool WriteString(const std::string& subKey, const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    std::string path = std::string(kTestKey) + "\\" + subKey;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG result =
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Checks the shape, not the ranges: "99:99 99-99-9999" passes.
bool LooksLikeStamp(const std::string& value) {
    static const char kPattern[] = "dd:dd dd-dd-dddd";
    if (value.size() != sizeof(kPattern) - 1) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(value[i])) != 0;
        if (kPattern[i] == 'd' ? !digit : value[i] != kPattern[i]) return false;
    }
    return true;
}

}  // namespace e2e

}  // namespace kest
