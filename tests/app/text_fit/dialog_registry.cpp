/*
 * Registry of the dialogs and message boxes that the text-fit test opens, each as a name and a
 * factory that returns a fresh widget. Most rows are made by Plain with the dialog's default
 * constructor. Other rows fill in long non-ASCII texts or pass one of two login policies, built
 * once and shared. PutGroupsToShow refills the group table so that key-list dialogs have rows to
 * show. The vectors are function-local statics, built on first call and reused afterwards.
 */
#include "tests/app/text_fit/dialog_registry.h"

#include "app/backup/backup_pass_dialog.h"
#include "app/backup/gbackup.h"
#include "app/backup/gbackup_alert_dlg.h"
#include "app/backup/gbackup_save_dlg.h"
#include "app/edit_gid/cfm_del_group.h"
#include "app/edit_gid/edit_gid.h"
#include "app/edit_gid/edit_gid_pro.h"
#include "app/edit_gid/new_group_dlg.h"
#include "app/key_list/edit_gid_label.h"
#include "app/member_key/add_member_dlg.h"
#include "app/member_key/add_member_dlg_pro.h"
#include "app/member_key/set_send_gid_limit.h"
#include "app/member_password/zezi_vuzu_zid.h"
#include "app/select_gid/select_gid.h"
#include "app/settings/kestrum_config.h"
#include "app/settings/set_ignore_file_ext.h"
#include "app/skin_list/about_info_dlg.h"
#include "app/skin_list/select_target.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "droptarget/login/target_login_policy.h"
#include "tests/app/key_list/key_list_groups.h"
#include "ui/alt_invalid_zip.h"
#include "ui/cfm_overwrite.h"
#include "ui/cfm_unlock_dlg.h"
#include "ui/lock_file_ext_warn_dlg.h"
#include "ui/lock_file_info_dlg.h"
#include "ui/login/login_ctrl_dlg.h"
#include "ui/login/login_last_one_dlg.h"
#include "ui/login/login_policy.h"
#include "ui/login/pswd_reset_dlg.h"
#include "ui/message_boxes.h"
#include "ui/select_multi_file_proc.h"
#include "ui/string_table.h"
#include <QMessageBox>

namespace kestrum::test {

namespace {

// Row for a dialog that needs nothing set; the lambda is captureless, so every call makes a new
// Dialog.
template <typename Dialog> DialogEntry Plain(const char* name) {
    return {name, [] { return std::unique_ptr<QWidget>(new Dialog); }};
}

// Built once on first use and kept to program exit, so every login dialog made from it gets the
// same policy object.
const ui::LoginPolicy& Policy() {
    static const ui::LoginPolicy policy = ui::KestrumLoginPolicy();
    return policy;
}

// The drop target's login, on its own templates and string table.
const ui::LoginPolicy& TargetPolicy() {
    // Same scheme as Policy, with the drop target's policy instead.
    static const ui::LoginPolicy policy = target::TargetLoginPolicy();
    return policy;
}

} // namespace

// Rows are opened in this order, and a failure is traced by the row's name; two names say "of the
// drop target" because the same classes appear twice, once per policy.
const std::vector<DialogEntry>& DialogsToFit() {
    static const std::vector<DialogEntry> dialogs = {
        {"CAltInvalidZip",
         [] {
             auto d = std::make_unique<ui::CAltInvalidZip>();
             // A non-ASCII path, a string-table text and trailing blank lines, so the label must
             // hold several lines in height as well as in width.
             d->setMessageText(QStringLiteral("/home/user/写真\n") + ui::LoadString(287) + QStringLiteral("\n\n\nx"));
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        Plain<ui::CCfmOverwrite>("CCfmOverwrite"),
        Plain<ui::CCfmUnlockDlg>("CCfmUnlockDlg"),
        {"CLockFileExtWarnDlg",
         [] {
             auto d = std::make_unique<ui::CLockFileExtWarnDlg>();
             d->setFileName(QStringLiteral("見積書.xlsx"));
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        {"CLockFileInfoDlg",
         [] {
             auto d = std::make_unique<ui::CLockFileInfoDlg>();
             d->setFileName(QStringLiteral("report_txt.kvt"));
             d->setGroupName(QStringLiteral("営業部"));
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        Plain<ui::CSelectMultiFileProc>("CSelectMultiFileProc"),
        {"CLoginCtrlDlg", [] { return std::unique_ptr<QWidget>(new ui::CLoginCtrlDlg(Policy())); }},
        {"CLoginLastOneDlg", [] { return std::unique_ptr<QWidget>(new ui::CLoginLastOneDlg(Policy())); }},
        {"CPswdResetDlg", [] { return std::unique_ptr<QWidget>(new ui::CPswdResetDlg(Policy())); }},
        {"CLoginDlg", [] { return std::unique_ptr<QWidget>(new ui::CLoginCtrlDlg(TargetPolicy())); }},
        {"CLoginLastOneDlg of the drop target",
         [] { return std::unique_ptr<QWidget>(new ui::CLoginLastOneDlg(TargetPolicy())); }},
        {"CPswdResetDlg of the drop target",
         [] { return std::unique_ptr<QWidget>(new ui::CPswdResetDlg(TargetPolicy())); }},
        Plain<app::CKestrumConfig>("CKestrumConfig"),
        Plain<app::CSetIgnoreFileExt>("CSetIgnoreFileExt"),
        Plain<app::ZEziVuzuZid>("ZEziVuzuZid"),
        Plain<app::CSelectGid>("CSelectGid"),
        Plain<app::CEditGid>("CEditGid"),
        Plain<app::CEditGidPro>("CEditGidPro"),
        Plain<app::CEditGidLabel>("CEditGidLabel"),
        Plain<app::DUzodOdeRevivo>("DUzodOdeRevivo"),
        {"CCfmDelGroup",
         [] {
             auto d = std::make_unique<app::CCfmDelGroup>();
             // The group name is set between two string-table texts, as a long name looks at run
             // time.
             d->message = ui::LoadString(250) + QStringLiteral("営業部の共有キー") + ui::LoadString(251);
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        Plain<app::CSetSendGidLimit>("CSetSendGidLimit"),
        Plain<app::CAddMemberDlg>("CAddMemberDlg"),
        Plain<app::CAddMemberDlgPro>("CAddMemberDlgPro"),
        Plain<app::CGbackup>("CGbackup"),
        Plain<app::CGbackupAlertDlg>("CGbackupAlertDlg"),
        Plain<app::CGBackupSaveDlg>("CGBackupSaveDlg"),
        Plain<app::CBackupPassDialog>("CBackupPassDialog"),
        Plain<app::CAboutInfoDlg>("CAboutInfoDlg"),
        Plain<app::CSelectTarget>("CSelectTarget"),
    };
    return dialogs;
}

// Three groups differing in authority, date and remark length, one with an empty remark.
void PutGroupsToShow() {
    const struct {
        const char16_t* name;
        const char16_t* remark;
        core::GroupDate dateB;
        std::uint32_t authority;
    } groups[] = {
        {u"営業部の共有キー", u"備考のテキスト", {}, core::kAuthorityAdministrator},
        {u"family", u"gyp remark", {2031, 1, 2}, core::kAuthorityMember},
        {u"経理グループ2024", u"", {}, 0x20},
    };
    // Cleared first, so calling this again replaces the groups rather than adding a second set.
    core::ClearGroupTable();
    int index = 0;
    for (const auto& group : groups) {
        // index gives the records 0, 1 and 2 in table order; the result of AddGroup is discarded.
        core::GroupRecord record = MakeTestRecord(TestGroup("", "", {}, group.dateB, group.authority), index++);
        core::StoreGroupLabel(record, group.name, group.remark);
        (void)core::AddGroup(record, 0);
    }
}

const std::vector<DialogEntry>& MessageBoxesToFit() {
    // An immediately invoked lambda builds the list once, on the first call.
    static const std::vector<DialogEntry> boxes = [] {
        std::vector<DialogEntry> list;
        for (const int caption : {158, 214, 299}) {
            // caption is captured by value, so each factory keeps its own id after the loop ends;
            // text, buttons and the null parent are the same for all three rows, which share one
            // name.
            list.push_back({"message box", [caption] {
                                return std::unique_ptr<QWidget>(ui::MessageBoxes::Build(
                                    ui::LoadString(225), core::MB_OK, ui::LoadString(caption), nullptr));
                            }});
        }
        return list;
    }();
    return boxes;
}

} // namespace kestrum::test
