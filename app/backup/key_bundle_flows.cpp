/*
 * Runs the make and load flows for key bundles step by step. Each flow stops at the first failed
 * or declined step and shows the outcome under the backup caption. Making checks each slot and
 * name, copies the records, asks for a new password and checks it, asks for a path, then writes.
 * Loading warns, asks for a file and then its password, reads the bundle and saves the group
 * change. The records and the password live in holder structs whose destructors wipe them with
 * explicit_bzero on every return path.
 */
#include "app/backup/key_bundle_flows.h"

#include <QString>
#include <algorithm>
#include <string.h>

#include "app/backup/backup_pass_dialog.h"
#include "app/backup/backup_strings.h"
#include "app/backup/gbackup_alert_dlg.h"
#include "app/key_list/group_change.h"
#include "app/member_key/group_name.h"
#include "app/member_key/key_services.h"
#include "core/groups/group_table.h"
#include "core/keys/key_bundle.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

const QString kBundleSuffix = QStringLiteral("kgt");

void Show(QWidget* owner, int id, unsigned icon) {
    ui::MessageBoxes::Show(id, core::MB_OK | icon, kStringBackupCaption, owner);
}

bool IsKeyTextSymbol(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Stops at the first zero byte, or at all 33 bytes if there is none. A five-letter password
// followed by zeros gives a view of length 5.
std::string_view PasswordView(const BackupPasswordBytes& bytes) {
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    return std::string_view(text, strnlen(text, bytes.size()));
}

// The records of a bundle being made; they hold group IDs, so they are wiped when it is done.
struct BundleRecords {
    BundleRecords() = default;
    // Wipes only when records were added; a reserve alone holds no record.
    ~BundleRecords() {
        if (!records.empty()) {
            explicit_bzero(records.data(), records.size() * sizeof(core::GroupRecord));
        }
    }
    BundleRecords(const BundleRecords&) = delete;
    BundleRecords& operator=(const BundleRecords&) = delete;

    std::vector<core::GroupRecord> records;
};

struct BackupPassword {
    BackupPassword() = default;
    ~BackupPassword() { explicit_bzero(bytes.data(), bytes.size()); }
    BackupPassword(const BackupPassword&) = delete;
    BackupPassword& operator=(const BackupPassword&) = delete;

    BackupPasswordBytes bytes{};
};

} // namespace

// An empty password passes, since all_of holds on an empty range; MakeKeyBundle rejects an empty
// one before this test.
bool IsKeyTextPassword(std::string_view password) {
    return std::all_of(password.begin(), password.end(), IsKeyTextSymbol);
}

void MakeKeyBundle(QWidget* owner, const std::vector<std::size_t>& groupSlots) {
    if (groupSlots.empty()) {
        Show(owner, kStringBackupSelectGroup, core::MB_ICONWARNING);
        return;
    }
    BundleRecords bundle;
    bundle.records.reserve(groupSlots.size());
    for (const std::size_t slot : groupSlots) {
        // A slot past the table, or a name that does not convert, stops the whole bundle before
        // any password is asked. No partial bundle is made.
        if (slot >= core::kGroupTableSlots || !ConvertedGroupName(core::TheGroupTable()[slot])) {
            Show(owner, kStringBackupNameNotConverted, core::MB_ICONWARNING);
            return;
        }
        bundle.records.push_back(core::TheGroupTable()[slot]);
    }
    BackupPassword password;
    // Cancelling the password dialog ends the flow without a message.
    if (AskBackupPassword(CBackupPassDialog::kSetMode, password.bytes) != core::IDOK) {
        return;
    }
    const std::string_view text = PasswordView(password.bytes);
    if (text.empty()) {
        Show(owner, kStringBackupEmptyPassword, core::MB_ICONWARNING);
        return;
    }
    if (!IsKeyTextPassword(text)) {
        Show(owner, kStringBackupPasswordNotKeyText, core::MB_ICONWARNING);
        return;
    }
    const QString path =
        ui::FileDialogs::SaveFile(nullptr, QString(), QString(), ui::LoadString(kStringBackupFilter), kBundleSuffix);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    const int written = core::WriteKeyBundle(KeyDialogUi(), path.toStdU16String(), text, bundle.records);
    if (written == core::kKeyBundleWritten) {
        Show(owner, kStringBackupWritten, core::MB_ICONINFORMATION);
    } else if (written != core::kKeyBundleOverwriteDeclined) {
        Show(owner, kStringBackupNotWritten, core::MB_ICONWARNING);
    }
}

bool LoadKeyBundle(QWidget* owner) {
    CGbackupAlertDlg alert;
    // Only IDOK on the warning goes on; any other answer leaves the groups as they are.
    if (ui::ModalRunner::Run(alert) != core::IDOK) {
        return false;
    }
    const QString path =
        ui::FileDialogs::OpenFile(nullptr, QString(), QString(), ui::LoadString(kStringBackupFilter), kBundleSuffix);
    if (path.isEmpty()) {
        return false;
    }
    BackupPassword password;
    if (AskBackupPassword(CBackupPassDialog::kEnterMode, password.bytes) != core::IDOK) {
        return false;
    }
    GroupChange change;
    switch (core::ReadKeyBundle(path.toStdU16String(), PasswordView(password.bytes))) {
    case core::kKeyBundleLoaded:
        // When Save fails, the load returns false and the success message is not shown.
        if (!change.Save(owner)) {
            return false;
        }
        Show(owner, kStringBackupLoaded, core::MB_ICONINFORMATION);
        return true;
    case core::kKeyBundleNotUnlocked:
        Show(owner, kStringBackupWrongPassword, core::MB_ICONINFORMATION);
        return false;
    case core::kKeyBundleIsLink:
        Show(owner, core::kStringItemIsLink, core::MB_ICONWARNING);
        return false;
    // Any other read result gets the general failure message.
    default:
        Show(owner, kStringBackupNotLoaded, core::MB_ICONWARNING);
        return false;
    }
}

} // namespace kestrum::app
