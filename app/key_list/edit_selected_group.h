// EditSelectedGroup: the new name and remark of the group in the selected row of a key-management list,
// through CEditGidLabel.
#pragma once

#include <functional>

class QWidget;

namespace kestrum::app {

class CEditListCtrl;

enum KeyListString : int {
    kStringCaption = 158,         // "Kestrum 730"
    kStringRemovePrompt = 250,    // "Remove Group '"
    kStringRemovePromptEnd = 251, // "' ?"
    kStringGroupQuote = 252,      // "Group '"
    kStringInputGroupName = 253,  // "Input group name."
    kStringEditFailed = 254,      // "Failure in editing the group."
    kStringRemovedEnd = 181,      // "' has been removed."
};

// The fixed warning for a group that is neither administrator nor member, the same in every language.
extern const char16_t* const kFreeZizEditWarning;

enum EditSelectedGroupResult : int {
    kNothingEdited = 0, // no row selected, the group may not be edited, cancelled or an empty name
    kGroupRelabelled = 1,
    kRelabelFailed = 2,   // the slot was not in use: warned, and the list refilled
    kRelabelNotSaved = 3, // the key store could not be saved: told, the old texts back, the list refilled
};

// No selected row: nothing. A Free Ziz group: the fixed warning. Otherwise CEditGidLabel on the row's name
// and notes (the list's last column); an empty name warns (253) and changes nothing; else the group gets
// the texts, the key store is saved and the row shows them as stored. When the slot turns out unused,
// warning 254 and `refill`; when the store cannot be saved, message 297, the old texts and `refill`.
int EditSelectedGroup(QWidget& owner, CEditListCtrl& list, const std::function<void()>& refill);

} // namespace kestrum::app
