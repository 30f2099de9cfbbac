// What tells one program's login from the other's: the dialog templates with their control ids and
// strings, the messages, whether the wipe clears the group table, and how the password dialog stores a
// new password. KestrumLoginPolicy() is the main program's.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace kestrum::ui {

class TargetWindowLink;

// One static text: the control and the string it shows.
struct LoginText {
    int controlId;
    int stringId;
};

struct LoginPolicy {
    // The login dialog (Kestrum's 165).
    struct First {
        int templateId;
        int captionString;
        LoginText boldPrompt; // right-aligned, bold
        LoginText prompt;
        int editId;
    } first;
    // The last-try dialog (166).
    struct LastTry {
        int templateId;
        int captionString;
        LoginText warningFrame;
        LoginText warningLine1;
        LoginText warningLine2;
        LoginText prompt;
        int editId;
    } lastTry;
    // The password set/reset dialog (167).
    struct Reset {
        int templateId;
        int captionString;
        LoginText newPrompt;
        int newEditId;
        LoginText repeatPrompt;
        int repeatEditId;
        int setString;
    } reset;
    int loginString;  // OK of the login dialogs
    int cancelString; // Cancel of all three

    int messageCaption;
    int wipedMessage;      // after the tenth wrong password
    int entriesDiffer;     // the two new entries differ
    int saveFailedMessage; // the new password could not be stored
    int unstorableMessage; // the new password is too long or holds characters the stored form cannot keep

    // Whether the wipe also empties the group table of the process.
    bool wipeClearsGroupTable;

    // Stores a new password from the password dialog: core::kPasswordWritten (1) when the password is in
    // force, else 0 (the dialog shows saveFailedMessage and stays open).
    std::function<int(std::u16string_view password)> writePassword;

    // The wrong entries of the login dialog, counted across the logins that share this counter (the drop
    // target's re-logins); null: every login dialog starts at 0.
    std::shared_ptr<int> loginTries;

    // Where "KestrumMsg" codes go (the password hand-over, OfferTypedPassword); null: the window bus.
    TargetWindowLink* target = nullptr;
};

// Kestrum's: templates 165, 166 and 167 and their strings, the table cleared by the wipe, the new password
// stored by StoreNewLoginPassword. The link defaults to the window bus.
LoginPolicy KestrumLoginPolicy(TargetWindowLink* target = nullptr);

enum StoreNewLoginPasswordResult : int {
    kNewPasswordNotInForce = 0,
    kNewPasswordInForce = 1,
};

// How Kestrum stores a new login password. With no readable `pw` there is no password that kestrum_target
// could hold, so `pw` is written directly. Otherwise, while a "KestrumTarget" window exists, Kestrum never
// writes `pw` itself: it leaves the password in `NewPw`, sends code 5 (CommitNewPassword) to that window and
// the password is in force only when `pw` holds it afterwards. Without such a window `pw` is written.
int StoreNewLoginPassword(std::u16string_view password, TargetWindowLink& target);

} // namespace kestrum::ui
