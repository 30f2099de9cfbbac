// Default `groupTreeInfo`: the folders of the group tree dialog and the group-table slots each holds, as
// one string of 16-bit units. Per folder, in pre-order: key + 1, depth + 1, each member slot + 1 in
// ascending order, the unit 9, the name's length and the name. A unit 0 ends the text.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::app {

struct TreeFolder {
    int parent = -1; // index of the parent folder in the list; -1 for a root folder
    std::u16string name;
    std::set<int> members; // group-table slots
    friend bool operator==(const TreeFolder&, const TreeFolder&) = default;
};

// Folders in pre-order: every folder after its parent, a folder's subtree before its next sibling.
using GroupTree = std::vector<TreeFolder>;

// The unit that ends a member list. Slot 8 would be written as this very unit; it is written as
// kSlotEightUnit instead, a value no stored member list held before, so that older values read as they
// always did.
inline constexpr char16_t kMemberListEnd = 9;
inline constexpr char16_t kSlotEightUnit = 0xFFFF;

// The folders of a stored text. A record that the text ends in the middle of ends the reading; stored keys
// are not kept (the folders take their place in the list as key). A folder's depth places it as the
// previous folder's sibling, child (for any greater depth), or as the sibling of one of its ancestors.
GroupTree ParseGroupTree(std::u16string_view text);

// The text of the folders; their keys are their list positions. Names are cut where a unit 0 or a length
// beyond one unit would end or break the text.
std::u16string FormatGroupTree(const GroupTree& folders);

// Depth of a folder (0 for a root folder).
int FolderDepth(const GroupTree& folders, std::size_t index);

// After the group in `slot` left the table: it leaves every folder and the slots above it move down one.
void FollowRemovedSlot(GroupTree& folders, int slot);
void FollowRemovedSlot(std::set<int>& members, int slot);

// The stored value read and written back with the removal followed; nothing when no value is stored.
void FollowRemovedSlotInStoredTree(int slot);
// Forgets the stored tree: the next group tree dialog starts from one folder with every group.
void ResetStoredGroupTree();

std::u16string ReadStoredGroupTree();
bool WriteStoredGroupTree(std::u16string_view text);

} // namespace kestrum::app
