/*
 * Inserts one item, a separator or a text string, into a PopupMenu's list at a given position.
 */
#include "platform/com/popup_menu.h"

#include <algorithm>

namespace kestrum::platform::com {

bool InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text) {
    if (menu == nullptr || (flags & MF_BYPOSITION) == 0) {
        return false;
    }
    MenuItem item;
    item.separator = (flags & MF_SEPARATOR) != 0;
    // A separator keeps its id but never takes text, even when text is given.
    item.id = static_cast<UINT>(id);
    if (!item.separator) {
        if (text == nullptr) {
            return false;
        }
        item.text = text;
    }
    auto& items = menu->items();
    // A position past the end appends, so position 7 in a three-item menu inserts at 3.
    const std::size_t at = std::min<std::size_t>(position, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
}

} // namespace kestrum::platform::com
