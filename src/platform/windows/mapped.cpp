// Read-only mappings of regular files through a file mapping object; the path is a name as
// FOPEN takes it, the running copy's own included.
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
        file.bytes =
            std::string_view(static_cast<const char*>(base), static_cast<size_t>(size.QuadPart));
    }
    file.size = size.QuadPart;
    return true;
}

void unmapFile(MappedFile& file) {
    if (file.base != nullptr) UnmapViewOfFile(file.base);
    file = MappedFile{};
}

}  // namespace zelo
