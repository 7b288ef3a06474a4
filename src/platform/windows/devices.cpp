// DOS devices on Windows: the printer is the Windows device of the port's name, opened by its
// device path (\\.\LPT1), so that no file of that name is ever made; NUL: discards.
#include "windevices.h"

#include "winhost.h"

namespace zelo {

namespace {

struct DeviceName {
    const char* name;
    DeviceKind kind;
};

// clang-format off
const DeviceName deviceNames[] = {
    {"LPT1", DeviceKind::Printer}, {"LPT2", DeviceKind::Printer}, {"LPT3", DeviceKind::Printer},
    {"PRN", DeviceKind::Printer},  {"NUL", DeviceKind::Null},
};
// clang-format on

Text upperAscii(Text text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

DeviceKind deviceKindOf(const Text& name, Text& device) {
    Text upper = upperAscii(name);
    if (upper.size() >= 4 && upper.compare(upper.size() - 3, 3, "BIN") == 0)
        upper.resize(upper.size() - 3);
    if (upper.empty() || upper.back() != ':') return DeviceKind::NotDevice;
    upper.pop_back();
    if (upper.size() <= 1) return DeviceKind::NotDevice;
    device = upper;
    for (const DeviceName& known : deviceNames)
        if (upper == known.name) return known.kind;
    return DeviceKind::Unknown;
}

const char* printerOpen(const Text& device, HANDLE& handle) {
    std::wstring name = L"\\\\.\\" + wideOf(device);
    handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? "Device unavailable" : nullptr;
}

}  // namespace zelo
