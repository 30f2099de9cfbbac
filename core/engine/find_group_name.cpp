/*
 * Finds the first group whose ID opens a locked file, reading the file's key check once and
 * testing each ID against it with one shared cipher context. The name of that group is converted
 * from the thread code page and cut to the name field size less one. A file that no group opens
 * gets the caller's fallback name.
 */
#include "core/engine/find_group_name.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/cipher/cipher_context.h"
#include "core/format/key_check.h"
#include "core/format/wipe.h"
#include "core/groups/group_record.h"
#include "core/groups/group_table.h"
#include "platform/code_page.h"

namespace kestrum::core {

namespace {

// The name field size less one, used as the most UTF-16 units a shown name keeps.
constexpr std::size_t kNameCharacters = kGroupNameFieldSize - 1;

bool KeyOpens(CipherContext& context, const KeyCheck& check, std::string_view groupId) {
    // The ID is a secret: copied only into a zero-ended buffer that is wiped again.
    std::array<char, kGroupIdFieldSize + 1> keyText{};
    detail::WipeOnExit wipeText(keyText.data(), keyText.size());
    // At most the buffer size less one is copied, so the zero-filled buffer always ends in zero,
    // even for an ID longer than the field. WipeOnExit clears it on return.
    groupId.copy(keyText.data(), std::min(groupId.size(), keyText.size() - 1));
    return TestKeyOnCheck(context, check, keyText.data()) == kKeyOpens;
}

} // namespace

std::optional<std::size_t> FindSlotOpeningFile(const std::u16string& lockedPath) {
    const std::size_t used = CountUsedSlots();
    KeyCheck check;
    // An empty table returns before the file is read at all.
    if (used == 0 || ReadKeyCheck(lockedPath, check) != kKeyCheckRead) {
        return std::nullopt;
    }
    CipherContext context;
    const GroupTable& table = TheGroupTable();
    // Slots are tried only below CountUsedSlots, in table order, so the lowest slot that opens
    // wins.
    for (std::size_t slot = 0; slot < used; ++slot) {
        if (KeyOpens(context, check, GroupIdText(table[slot]))) {
            return slot;
        }
    }
    return std::nullopt;
}

std::u16string FindGroupNameForFile(const std::u16string& lockedPath, std::u16string_view unknownName) {
    const std::optional<std::size_t> slot = FindSlotOpeningFile(lockedPath);
    if (!slot) {
        return std::u16string(unknownName);
    }
    std::u16string name;
    // Bytes that do not convert show as replacement characters in a shown name.
    (void)platform::FromCodePage(platform::ThreadCodePage(), GroupNameText(TheGroupTable()[*slot]), name);
    // The cut counts UTF-16 units, so a surrogate pair at the limit may be split.
    if (name.size() > kNameCharacters) {
        name.resize(kNameCharacters);
    }
    return name;
}

} // namespace kestrum::core
