// Reads or writes the machine's list of replacements at restart (PendingFileRenameOperations)
// byte for byte, as another program would, through the wide registry calls.
//   pending_list_probe.exe get              prints "<type> <hex bytes>", or "none"
//   pending_list_probe.exe set <type> <hex>  writes the value with that type and those bytes
//   pending_list_probe.exe short <path>      prints the path's 8.3 short spelling, which the
//                                            restart list's entries may hold
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const wchar_t* const kKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t* const kValue = L"PendingFileRenameOperations";

int Get() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 2;
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &size);
    std::string bytes(size, '\0');
    if (rc == ERROR_SUCCESS && size > 0) {
        rc = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]),
                              &size);
    }
    RegCloseKey(key);
    if (rc == ERROR_FILE_NOT_FOUND) {
        std::printf("none\n");
        return 0;
    }
    if (rc != ERROR_SUCCESS) return 2;
    std::printf("%lu ", static_cast<unsigned long>(type));
    for (DWORD i = 0; i < size; ++i) std::printf("%02x", static_cast<unsigned char>(bytes[i]));
    std::printf("\n");
    return 0;
}

int Set(const char* typeText, const char* hex) {
    std::string bytes;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        bytes += static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return 2;
    }
    const LONG rc = RegSetValueExW(key, kValue, 0, std::strtoul(typeText, nullptr, 10),
                                   reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "get") == 0) return Get();
    if (argc == 4 && std::strcmp(argv[1], "set") == 0) return Set(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "short") == 0) {
        char path[MAX_PATH * 4];
        const DWORD length = GetShortPathNameA(argv[2], path, sizeof path);
        if (length == 0 || length >= sizeof path) return 2;
        std::printf("%s\n", path);
        return 0;
    }
    std::fprintf(stderr, "usage: pending_list_probe get | set <type> <hex> | short <path>\n");
    return 1;
}
