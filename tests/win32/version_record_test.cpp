// KestUnpack.exe's version record, read back with the system's own reader: the numbers that
// Explorer, deployment tools and the program's first log line show must be the build's version,
// and the comments must name the commit it was built from.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kest_version.h"

namespace kest {

namespace {

// KestUnpack.exe is built into the same folder as this test program.
std::string ProgramPath() {
    char self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self, length);
    path.erase(path.find_last_of('\\') + 1);
    return path + "KestUnpack.exe";
}

std::string DottedVersion(DWORD high, DWORD low) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(high)),
                  static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
                  static_cast<unsigned long>(LOWORD(low)));
    return text;
}

std::string StringValue(const std::vector<char>& record, const char* name) {
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(record.data(), query.c_str(), &value, &length) || length == 0) return "";
    return std::string(static_cast<const char*>(value));
}

}  // namespace

TEST(VersionRecord, CarriesTheBuildVersionAndCommit) {
    const std::string program = ProgramPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    ASSERT_NE(size, 0u) << program << " has no version record (error " << GetLastError() << ")";
    std::vector<char> record(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, record.data()));

    void* fixedData = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", &fixedData, &fixedLength));
    ASSERT_GE(fixedLength, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedData);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(DottedVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS),
              KEST_VERSION_TEXT);
    EXPECT_EQ(DottedVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS), KEST_VERSION_TEXT);

    // The strings that application-control rules (WDAC, AppLocker) and the file's properties show.
    struct Expected {
        const char* name;
        std::string value;
    };
    const Expected strings[] = {
        {"CompanyName", "Harnor LTD"},
        {"FileDescription", "KestUnpack setup finisher"},
        {"ProductName", "KestUnpack"},
        {"LegalCopyright", "Copyright (C) 2026 Harnor LTD"},
        {"OriginalFilename", "KestUnpack.EXE"},
        {"InternalName", "KestUnpack"},
        {"ProductVersion", KEST_VERSION_TEXT},
        {"FileVersion", KEST_VERSION_TEXT},
        {"Comments", KEST_VERSION_SOURCE},
    };
    for (const Expected& expected : strings) {
        EXPECT_EQ(StringValue(record, expected.name), expected.value) << expected.name;
    }
}

}  // namespace kest
