// The conversions between key texts and KeyCodes.
#include "platform/keycode.h"

namespace zelo {

int16_t keyCodeOf(const Text& key) {
    if (key.empty()) return 0;
    if (key.size() == 1) return static_cast<uint8_t>(key[0]);
    return static_cast<int16_t>(-static_cast<uint8_t>(key[1]));
}

Text keyTextOfCode(int16_t code) {
    if (code >= 0) return Text(1, static_cast<char>(code));
    return Text{'\0', static_cast<char>(-code)};
}

}  // namespace zelo
