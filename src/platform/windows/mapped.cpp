// Read-only mappings of regular files through a file mapping object, and the running
// program's file as Windows names it (GetModuleFileNameW), in its DOS form, which FOPEN's
// names lead back to exactly (the program's directory is one the system gave).
#include "platform/mapped.h"

#include "platform/dos.h"
#include "winhost.h"

namespace zelo {

bool mapFile(const std::string& path, MappedFile& file) {
    file = MappedFile{};
    HANDLE handle = CreateFileW(wideOf(hostPath(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) != 0;
    BY_HANDLE_FILE_INFORMATION info{};
    regular = regular && GetFileInformationByHandle(handle, &info) != 0 &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    void* base = nullptr;
    if (regular && size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
        base = mapping == nullptr ? nullptr : MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (mapping != nullptr) CloseHandle(mapping);  // the view keeps the mapping
        regular = base != nullptr;
    }
    CloseHandle(handle);
    if (!regular) return false;
    if (base != nullptr) {
        file.base = base;
        file.bytes = std::string_view(static_cast<const char*>(base),
                                      static_cast<size_t>(size.QuadPart));
    }
    file.size = size.QuadPart;
    return true;
}

void unmapFile(MappedFile& file) {
    if (file.base != nullptr) UnmapViewOfFile(file.base);
    file = MappedFile{};
}

// Asked for before the program's records are set up (a copy's file name is a global of its
// own), so it asks Windows itself.
Text runningProgramFile() { return dosFullPathOf(moduleFilePath()); }

}  // namespace zelo
