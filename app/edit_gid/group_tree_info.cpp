/*
 * Reads and writes the folder tree, kept as one string in the profile's Default section.
 * ParseGroupTree walks the records and rebuilds parent links from stored depths with ParentFor.
 * FormatGroupTree writes depths back with FolderDepth, so a pre-order list survives a round trip
 * with its shape intact. FollowRemovedSlot renumbers memberships after a group leaves the table,
 * both in memory and in the stored text.
 */
#include "app/edit_gid/group_tree_info.h"

#include <algorithm>

#include "platform/profile.h"

namespace kestrum::app {

namespace {

constexpr std::u16string_view kSection = u"Default";
constexpr std::u16string_view kValue = u"groupTreeInfo";
constexpr std::size_t kMaxNameUnits = 0xFFFE;
constexpr int kSlotEight = 8;

// Example: slot 0 gives unit 1 and slot 7 gives unit 8. Slot 8 gives kSlotEightUnit rather than 9,
// which would end the member list.
char16_t MemberUnit(int slot) {
    return slot == kSlotEight ? kSlotEightUnit : static_cast<char16_t>(slot + 1);
}

int SlotOfUnit(char16_t unit) {
    return unit == kSlotEightUnit ? kSlotEight : static_cast<int>(unit) - 1;
}

// Finds the parent of a folder read right after `previous`. The same depth makes it a sibling, a
// greater depth a child, and a smaller depth climbs. Example: previous at depth 3 and wanted depth
// 1 climb 3 links to the depth-0 ancestor, which is the parent a depth-1 folder needs.
int ParentFor(const GroupTree& folders, int previous, int wantedDepth) {
    if (previous < 0) {
        return -1;
    }
    const int depth = FolderDepth(folders, static_cast<std::size_t>(previous));
    if (wantedDepth == depth) {
        return folders[static_cast<std::size_t>(previous)].parent;
    }
    if (wantedDepth > depth) {
        return previous;
    }
    int item = previous;
    for (int climb = depth - wantedDepth + 1; climb > 0 && item >= 0; --climb) {
        item = folders[static_cast<std::size_t>(item)].parent;
    }
    return item;
}

} // namespace

int FolderDepth(const GroupTree& folders, std::size_t index) {
    int depth = 0;
    // Parent links must lead to a root; the parser and the pre-order walk give each parent a
    // smaller index.
    for (int parent = folders[index].parent; parent >= 0; parent = folders[static_cast<std::size_t>(parent)].parent) {
        ++depth;
    }
    return depth;
}

// Example: units 1, 1, 1, 3, 9, 2, 'A', 'B' read as a root named AB with slots 0 and 2; the first
// unit, the key, is skipped.
GroupTree ParseGroupTree(std::u16string_view text) {
    const std::size_t end = std::min(text.find(u'\0'), text.size());
    text = text.substr(0, end);
    GroupTree folders;
    std::size_t at = 0;
    while (at + 2 <= text.size()) {
        const int depth = static_cast<int>(text[at + 1]) - 1;
        std::size_t i = at + 2;
        TreeFolder folder;
        while (i < text.size() && text[i] != kMemberListEnd) {
            folder.members.insert(SlotOfUnit(text[i]));
            ++i;
        }
        // With no length unit after the list end, the record is cut off, and the folders read so
        // far are returned.
        if (i + 1 >= text.size()) {
            break;
        }
        const std::size_t length = text[i + 1];
        i += 2;
        if (text.size() - i < length) {
            break;
        }
        folder.name = std::u16string(text.substr(i, length));
        // Depth is taken relative to the last folder read, so the first folder is always a root
        // whatever depth it stores.
        folder.parent = ParentFor(folders, static_cast<int>(folders.size()) - 1, depth);
        folders.push_back(std::move(folder));
        at = i + length;
    }
    return folders;
}

std::u16string FormatGroupTree(const GroupTree& folders) {
    std::u16string text;
    for (std::size_t index = 0; index < folders.size(); ++index) {
        const TreeFolder& folder = folders[index];
        text += static_cast<char16_t>(index + 1);
        text += static_cast<char16_t>(FolderDepth(folders, index) + 1);
        for (const int slot : folder.members) {
            text += MemberUnit(slot);
        }
        text += kMemberListEnd;
        std::u16string_view name = folder.name;
        // The name is cut at the first zero unit and at kMaxNameUnits, so its length fits in the
        // single length unit.
        name = name.substr(0, std::min<std::size_t>({name.find(u'\0'), name.size(), kMaxNameUnits}));
        text += static_cast<char16_t>(name.size());
        text += name;
    }
    return text;
}

// Example: removing slot 2 from {1, 2, 5} gives {1, 4}.
void FollowRemovedSlot(std::set<int>& members, int slot) {
    std::set<int> moved;
    for (const int member : members) {
        if (member != slot) {
            moved.insert(member > slot ? member - 1 : member);
        }
    }
    members = std::move(moved);
}

void FollowRemovedSlot(GroupTree& folders, int slot) {
    for (TreeFolder& folder : folders) {
        FollowRemovedSlot(folder.members, slot);
    }
}

std::u16string ReadStoredGroupTree() {
    return platform::GetProfileString(kSection, kValue, u"");
}

bool WriteStoredGroupTree(std::u16string_view text) {
    return platform::WriteProfileString(kSection, kValue, text);
}

void FollowRemovedSlotInStoredTree(int slot) {
    const std::u16string stored = ReadStoredGroupTree();
    // An empty value is left as it is, since it already means one folder with every group.
    if (stored.empty()) {
        return;
    }
    GroupTree folders = ParseGroupTree(stored);
    FollowRemovedSlot(folders, slot);
    WriteStoredGroupTree(FormatGroupTree(folders));
}

void ResetStoredGroupTree() {
    WriteStoredGroupTree(u"");
}

} // namespace kestrum::app
