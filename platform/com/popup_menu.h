// A context menu that records what a handler inserts into it, by position, as InsertMenuW does.
#pragma once

#include <string>
#include <vector>

#include "platform/com/interfaces.h"

namespace kestrum::platform::com {

inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_BYPOSITION = 0x400;
inline constexpr UINT MF_SEPARATOR = 0x800;

struct MenuItem {
    bool separator = false;
    UINT id = 0;
    std::u16string text;

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

class PopupMenu {
public:
    std::vector<MenuItem>& items() { return items_; }
    const std::vector<MenuItem>& items() const { return items_; }

private:
    std::vector<MenuItem> items_;
};

// Inserts before the item at `position` (appends past the end). Only MF_BYPOSITION is offered: a
// call without it, or a string item without text, inserts nothing and answers false.
[[nodiscard]] bool InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text);

} // namespace kestrum::platform::com
