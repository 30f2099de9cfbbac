#include "ui/window_bus/window_message.h"

namespace kestrum::ui {

namespace {

constexpr quint32 kFirstRegistered = 0xC000;
constexpr quint32 kRegisteredCount = 0x4000;

char16_t FoldAsciiCase(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

} // namespace

quint32 RegisterWindowMessage(std::u16string_view name) {
    if (name.empty()) {
        return 0;
    }
    // FNV-1a over the UTF-16 units: fixed, so the number never depends on the process or the build.
    quint32 hash = 2166136261u;
    for (const char16_t unit : name) {
        const char16_t folded = FoldAsciiCase(unit);
        hash = (hash ^ (folded & 0xFFu)) * 16777619u;
        hash = (hash ^ (folded >> 8)) * 16777619u;
    }
    return kFirstRegistered + hash % kRegisteredCount;
}

quint32 KestrumMessage() {
    static const quint32 number = RegisterWindowMessage(kKestrumMsgName);
    return number;
}

} // namespace kestrum::ui
