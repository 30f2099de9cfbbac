// The product's icons, drawn in code: the program's shield and one picture for each of its file types,
// at any size, as straight (not premultiplied) RGBA pixels, rows from the top.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrum::icon_maker {

enum class IconKind {
    kProgram,      // the shield with a padlock
    kLockedFile,   // a page with a padlock badge (.kvt)
    kLockedFolder, // a folder with a padlock badge (.kvc)
    kMemberKey,    // a key on a card (.tam)
    kSkin,         // the drop target's glass disc with a palette (.tgt)
};

inline constexpr IconKind kIconKinds[] = {IconKind::kProgram, IconKind::kLockedFile, IconKind::kLockedFolder,
                                          IconKind::kMemberKey, IconKind::kSkin};

// The name the icon theme knows it by: the program's, or the file type's MIME type with '-' for '/'.
std::string_view IconName(IconKind kind);

// size x size pixels, four bytes each.
std::vector<std::uint8_t> DrawIcon(IconKind kind, int size);

} // namespace kestrum::icon_maker
