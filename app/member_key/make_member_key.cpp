/*
 * Makes one member key. It first checks the chosen slot and the group's dates. It then asks for
 * the member key's dates and member password, and finally either writes the key for mail and mails
 * it, or writes it to the Desktop. Every input lives in one MemberKeyInputs, which wipes its
 * record copy and key bytes when MakeMemberKey returns on any path after it is declared. Both
 * output paths delete the work copy of the key file when they are done, and each failure is shown
 * as a warning box owned by `owner`.
 */
#include "app/member_key/make_member_key.h"

#include <string.h>
#include <string>

#include "app/member_key/group_name.h"
#include "app/member_key/key_services.h"
#include "app/member_key/make_safe_file_name.h"
#include "app/member_key/member_key_output.h"
#include "app/member_key/set_send_gid_limit.h"
#include "core/fs/path_append.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_files.h"
#include "core/keys/member_key_mail.h"
#include "core/keys/member_key_writer.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

// The mode the member password dialog is asked in by this flow.
constexpr int kSetPasswordMode = 1;

void Warn(QWidget* owner, int id) {
    ui::MessageBoxes::Show(id, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, owner);
}

// What the writers need, wiped when the flow ends: the group ID lives in the record copy.
struct MemberKeyInputs {
    MemberKeyInputs() = default;
    // explicit_bzero is not optimised away, so the record copy and key bytes are cleared even
    // though the object dies right after.
    ~MemberKeyInputs() {
        explicit_bzero(&record, sizeof(record));
        explicit_bzero(key.data(), key.size());
    }
    MemberKeyInputs(const MemberKeyInputs&) = delete;
    MemberKeyInputs& operator=(const MemberKeyInputs&) = delete;

    core::GroupRecord record;
    std::uint32_t authority = 0;
    core::GroupDate dateA;
    core::GroupDate dateB;
    core::PasswordBytes key{};
};

// Mailing is tried only when the write for mail succeeded, and any mail result at or above
// kMemberKeyMailTextNotConverted counts as a failure.
void MailMemberKey(QWidget* owner, MemberKeyInputs& inputs, const std::u16string& fileName) {
    core::EngineUi& engineUi = KeyDialogUi();
    if (core::WriteMemberKeyForMail(inputs.record, inputs.authority, inputs.dateA, inputs.dateB, fileName,
                                    inputs.key) == core::kMemberKeyNotWritten) {
        Warn(owner, kStringKeyNotCreated);
    } else if (core::MemberKeyMail(engineUi, KeyDialogMail(), fileName) >= core::kMemberKeyMailTextNotConverted) {
        Warn(owner, kStringMailAgentFailed);
    }
    // Runs after every outcome, so no copy of the key stays in the work folder whether writing or
    // mailing failed.
    core::DeleteWorkCopy(fileName);
}

// The target is the Desktop folder plus the file name, and an existing file there is replaced only
// once the user confirms.
void PutMemberKeyOnDesktop(QWidget* owner, MemberKeyInputs& inputs, const std::u16string& fileName) {
    core::EngineUi& engineUi = KeyDialogUi();
    std::u16string path = platform::DesktopFolder();
    // Said apart from a failed write: the user has to make the folder, or name another one.
    if (!platform::IsDirectory(path)) {
        ui::MessageBoxes::ShowText(
            ui::LoadString(kStringNoDesktopFolder).replace(QStringLiteral("%s"), QString::fromStdU16String(path)),
            core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, owner);
        return;
    }
    if (core::AppendPath(path, fileName) != core::kAppendPathDone) {
        core::ShowMemberKeyPathTooLong(engineUi);
        return;
    }
    // A refused overwrite returns with no message, since the user chose it.
    if (platform::FileExists(path) && engineUi.ConfirmOverwrite() != core::IDOK) {
        return;
    }
    const int written = core::WriteMemberKeyToDesktop(engineUi, inputs.record, inputs.authority, inputs.dateA,
                                                      inputs.dateB, fileName, inputs.key);
    // Deleted before the result is judged, so a failed write leaves no work copy either.
    core::DeleteWorkCopy(fileName);
    if (written == core::kMemberKeyNotWritten) {
        Warn(owner, kStringKeyNotCreated);
        return;
    }
    ui::MessageBoxes::Show(kStringKeyOnDesktop, core::MB_OK | core::MB_ICONINFORMATION, core::kCaptionString, owner);
}

} // namespace

void MakeMemberKey(QWidget* owner, std::optional<std::size_t> slot, std::uint32_t authority, int output) {
    // An empty optional, a slot past the table and an unused record all mean that no group was
    // chosen.
    if (!slot || *slot >= core::kGroupTableSlots || !core::IsRecordInUse(core::TheGroupTable()[*slot])) {
        Warn(owner, kStringSelectGroup);
        return;
    }
    // Once the unlock limit has passed the group opens nothing more, and neither may its member keys.
    const int dates = core::CheckGroupDates(core::GroupIdText(core::TheGroupTable()[*slot]));
    if (dates == core::kDateBPassed || dates == core::kBothDatesPassed) {
        Warn(owner, kStringAccessExpired);
        return;
    }
    // Declared after the early checks, so every later return wipes it on scope exit.
    MemberKeyInputs inputs;
    inputs.authority = authority;
    // Cancelling either dialog ends the flow with nothing shown.
    if (RunSetSendGidLimit(*slot, inputs.dateA, inputs.dateB) != core::IDOK) {
        return;
    }
    if (KeyDialogUi().AskMemberPassword(kSetPasswordMode, inputs.key) != core::IDOK) {
        return;
    }
    // The record is copied only after both dialogs, taken from the table as it stands then.
    inputs.record = core::TheGroupTable()[*slot];
    const std::optional<std::u16string> name = ConvertedGroupName(inputs.record);
    // A group name that cannot be converted gives no file name, and so no key.
    if (!name) {
        Warn(owner, kStringKeyNotCreated);
        return;
    }
    const std::u16string fileName = MemberKeyFileName(*name);
    // Any output other than kOutputMail goes to the Desktop.
    if (output == kOutputMail) {
        MailMemberKey(owner, inputs, fileName);
    } else {
        PutMemberKeyOnDesktop(owner, inputs, fileName);
    }
}

} // namespace kestrum::app
