/*
 * Edits the program settings in one dialog. Each radio group is tied to a field of choices_
 * through a member pointer, two read-only edits show the lock and unlock folders, and a list holds
 * the ignored extensions. InitDialog loads the stored values into choices_ and pushes them onto
 * the buttons; checking a button writes its position back and updates the folder controls. OK and
 * Apply gather the choices, the folders and the list, then write both the settings values and the
 * ignore list.
 */
#include "app/settings/kestrum_config.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/settings/set_ignore_file_ext.h"
#include "core/engine/engine_ui.h"
#include "core/settings/ignore_list.h"
#include "core/settings/ignored_extension.h"
#include "core/settings/settings_values.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "ui/file_dialogs.h"
#include "ui/login/login_ctrl.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::app {

namespace {

namespace settings = core::settings;

constexpr int kTemplate = 146;
constexpr int kTitleString = 242;
constexpr int kFolderSelectTitle = 243;
constexpr int kFolderSelectPrompt = 264;

constexpr int kLockFolderEdit = 1043;
constexpr int kUnlockFolderEdit = 1044;
constexpr int kLockBrowse = 1055;
constexpr int kUnlockBrowse = 1056;
constexpr int kLockFolderRadio = 1050;
constexpr int kUnlockFolderRadio = 1014;
constexpr int kIgnoreList = 1067;
constexpr int kAddExtension = 1068;
constexpr int kDeleteExtension = 1069;
constexpr int kPasswordButton = 1070;
constexpr int kApply = 1098;
constexpr int kStringSettingsNotSaved = 423;

// The first choice of each two-way group is the one stored as the "yes" value.
int ChoiceOf(int value, int firstValue) {
    // Example: a stored delPlain of kDeleteItem shows as the first button; any other stored value
    // shows as the second button and is written back as kKeepItem by ValueOf.
    return value == firstValue ? 0 : 1;
}

int ValueOf(int choice, int firstValue, int secondValue) {
    return choice == 0 ? firstValue : secondValue;
}

// A path longer than the edit shows from its start, as an edit control shows it.
void SetFolderText(QLineEdit& edit, const QString& text) {
    edit.setText(text);
    edit.setCursorPosition(0);
}

QString FolderShown(const std::u16string& stored) {
    // An empty stored folder is shown as the Desktop folder.
    return QString::fromStdU16String(stored.empty() ? platform::DesktopFolder() : stored);
}

} // namespace

CKestrumConfig::CKestrumConfig(QWidget* parent)
    : ui::KestrumDialog(kTemplate, 340, 326, Keys::SwallowEnterEscape, parent) {
    using ui::TemplateText;
    // The choice stored for a group is the position of its button in the id list, not the button
    // id: here the third button, kLockFolderRadio, means lockOutput 2.
    AddRadioGroup(&Choices::lockOutput, {1048, 1049, kLockFolderRadio}, TemplateText(kTemplate, "lockGroup"),
                  QRect(7, 5, 160, 70), {QRect(14, 17, 146, 10), QRect(14, 29, 146, 10), QRect(14, 41, 146, 10)});
    lockFolder_ = AddFolderEdit(kLockFolderEdit, QRect(14, 55, 108, 12));
    AddButton(kLockBrowse, TemplateText(kTemplate, kLockBrowse), QRect(124, 54, 37, 14), false);

    AddRadioGroup(&Choices::unlockOutput, {1011, 1051, kUnlockFolderRadio}, TemplateText(kTemplate, "unlockGroup"),
                  QRect(173, 5, 160, 70), {QRect(180, 17, 146, 10), QRect(180, 29, 146, 10), QRect(180, 41, 146, 10)});
    unlockFolder_ = AddFolderEdit(kUnlockFolderEdit, QRect(180, 55, 108, 12));
    AddButton(kUnlockBrowse, TemplateText(kTemplate, kUnlockBrowse), QRect(290, 54, 37, 14), false);

    AddRadioGroup(&Choices::source, {1072, 1073}, TemplateText(kTemplate, "sourceGroup"), QRect(7, 79, 160, 30),
                  {QRect(14, 92, 70, 10), QRect(88, 92, 70, 10)});
    AddRadioGroup(&Choices::lockedItem, {1099, 1100}, TemplateText(kTemplate, "lockedGroup"), QRect(173, 79, 160, 30),
                  {QRect(180, 92, 70, 10), QRect(254, 92, 70, 10)});

    AddRadioGroup(&Choices::doubleClick, {1045, 1046, 1047}, TemplateText(kTemplate, "dblclkGroup"),
                  QRect(7, 113, 160, 50), {QRect(14, 125, 146, 10), QRect(14, 137, 146, 10), QRect(14, 149, 146, 10)});
    AddRadioGroup(&Choices::drop, {1052, 1053, 1054}, TemplateText(kTemplate, "dndGroup"), QRect(173, 113, 160, 50),
                  {QRect(180, 125, 146, 10), QRect(180, 137, 146, 10), QRect(180, 149, 146, 10)});

    AddRadioGroup(&Choices::login, {1064, 1063}, TemplateText(kTemplate, "loginGroup"), QRect(7, 167, 160, 60),
                  {QRect(14, 179, 146, 10), QRect(14, 191, 146, 10)});
    AddButton(kPasswordButton, TemplateText(kTemplate, kPasswordButton), QRect(14, 206, 100, 14), false);
    AddRadioGroup(&Choices::screenSaver, {1065, 1066}, TemplateText(kTemplate, "scrGroup"), QRect(173, 167, 160, 60),
                  {QRect(180, 179, 146, 10), QRect(180, 191, 146, 10)});

    auto* ignoreBox = new QGroupBox(TemplateText(kTemplate, "ignoreGroup"), this);
    ignoreBox->setGeometry(DluToPixels(QRect(7, 231, 326, 70)));
    ignoreList_ = AddListBox(kIgnoreList, QRect(14, 243, 250, 52));
    ignoreList_->setSelectionMode(QAbstractItemView::SingleSelection);
    AddButton(kAddExtension, TemplateText(kTemplate, kAddExtension), QRect(270, 243, 56, 14), false);
    AddButton(kDeleteExtension, TemplateText(kTemplate, kDeleteExtension), QRect(270, 261, 56, 14), false);
    // Each change of selection keeps the delete button in step with whether an extension is
    // selected.
    connect(ignoreList_, &QListWidget::itemSelectionChanged, this, [this] { UpdateDeleteButton(); });

    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(173, 306, 50, 14), true);
    AddButton(core::IDCANCEL, TemplateText(kTemplate, core::IDCANCEL), QRect(228, 306, 50, 14), false);
    AddButton(kApply, TemplateText(kTemplate, kApply), QRect(283, 306, 50, 14), false);
}

QButtonGroup* CKestrumConfig::AddRadioGroup(int Choices::*choice, const std::vector<int>& ids, const QString& title,
                                            const QRect& box, const std::vector<QRect>& buttons) {
    auto* frame = new QGroupBox(title, this);
    frame->setGeometry(DluToPixels(box));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto* radio = new QRadioButton(ui::TemplateText(kTemplate, ids[i]), this);
        radio->setObjectName(QString::number(ids[i]));
        radio->setGeometry(DluToPixels(buttons[i]));
        // The QButtonGroup id is the index i, which is what checkedId and button() use later.
        group->addButton(radio, static_cast<int>(i));
    }
    // Toggled, not clicked: the keyboard and assistive technology check a button without clicking it.
    connect(group, &QButtonGroup::idToggled, this, [this, choice](int id, bool checked) {
        if (checked) {
            // This also runs while PushChoices checks buttons, and then writes back the same value
            // it was given.
            choices_.*choice = id;
            UpdateFolderControls();
        }
    });
    // groups_ keeps each member pointer with its group, so RefreshChoices and PushChoices can walk
    // all the groups alike.
    groups_.push_back({choice, group});
    return group;
}

QLineEdit* CKestrumConfig::AddFolderEdit(int id, const QRect& dlu) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(DluToPixels(dlu));
    // Read-only: a folder changes only through its browse button.
    edit->setReadOnly(true);
    return edit;
}

bool CKestrumConfig::InitDialog() {
    SetCaptionString(kTitleString);
    LoadSettingsIntoDialog();
    ui::RestoreWindowRect(*this);
    // This runs after the list is filled; with nothing selected, the delete button starts
    // disabled.
    UpdateDeleteButton();
    return true;
}

void CKestrumConfig::OnDestroy() {
    // Pairs with RestoreWindowRect in InitDialog.
    ui::SaveWindowRectOf(*this);
}

void CKestrumConfig::LoadSettingsIntoDialog() {
    const settings::SettingsValues values = settings::ReadSettingsValues();
    SetFolderText(*lockFolder_, FolderShown(values.lockPath));
    SetFolderText(*unlockFolder_, FolderShown(values.unlockPath));
    choices_.lockOutput = values.lockMode;
    choices_.unlockOutput = values.unlockMode;
    choices_.doubleClick = values.dblclk;
    choices_.drop = values.dnd;
    choices_.source = ChoiceOf(values.delPlain, settings::kDeleteItem);
    choices_.lockedItem = ChoiceOf(values.delLock, settings::kDeleteItem);
    choices_.login = ChoiceOf(values.loginMode, settings::kLoginEveryTime);
    choices_.screenSaver = ChoiceOf(values.scrMode, settings::kScreenSaverOn);
    LoadIgnoreListIntoDialog();
    // The choices are set first and pushed afterwards, because each checked button's toggle writes
    // into choices_ and calls UpdateFolderControls.
    PushChoices();
    // Called again because a stored value with no matching button checks nothing, so no toggle
    // fires for that group.
    UpdateFolderControls();
}

bool CKestrumConfig::ApplySettings() {
    // The buttons are read back first, so that choices_ matches what is checked.
    RefreshChoices();
    settings::SettingsValues values;
    values.lockMode = choices_.lockOutput;
    values.unlockMode = choices_.unlockOutput;
    values.dblclk = choices_.doubleClick;
    values.dnd = choices_.drop;
    // The Desktop folder shown for an empty value is stored from now on.
    values.lockPath = lockFolder_->text().toStdU16String();
    values.unlockPath = unlockFolder_->text().toStdU16String();
    values.delPlain = ValueOf(choices_.source, settings::kDeleteItem, settings::kKeepItem);
    values.delLock = ValueOf(choices_.lockedItem, settings::kDeleteItem, settings::kKeepItem);
    values.loginMode = ValueOf(choices_.login, settings::kLoginEveryTime, settings::kLoginSkip);
    values.scrMode = ValueOf(choices_.screenSaver, settings::kScreenSaverOn, settings::kScreenSaverOff);
    const bool valuesStored = settings::WriteSettingsValues(values);
    // Both stores are tried even when the first fails; one warning covers either failure, and
    // false keeps the dialog open on OK.
    const bool listStored = SaveIgnoreList() == settings::kIgnoreListSaved;
    if (valuesStored && listStored) {
        return true;
    }
    ui::MessageBoxes::Show(kStringSettingsNotSaved, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, this);
    return false;
}

int CKestrumConfig::ReadIgnoreList() {
    // Reads into extensions_ with the dialog's cipher_ and returns the library's result unchanged.
    return settings::ReadIgnoreList(cipher_, extensions_);
}

void CKestrumConfig::LoadIgnoreListIntoDialog() {
    std::vector<std::u16string> entries;
    // A list that cannot be read shows empty, as it reads empty everywhere.
    (void)settings::ReadIgnoreList(cipher_, entries);
    ignoreList_->clear();
    for (const std::u16string& entry : entries) {
        ignoreList_->addItem(QString::fromStdU16String(entry));
    }
}

int CKestrumConfig::SaveIgnoreList() {
    std::vector<std::u16string> entries;
    for (int row = 0; row < ignoreList_->count(); ++row) {
        entries.push_back(ignoreList_->item(row)->text().toStdU16String());
    }
    // The entries go out in list order, as shown.
    return settings::SaveIgnoreList(cipher_, entries);
}

void CKestrumConfig::RefreshChoices() {
    for (const RadioGroup& group : groups_) {
        // checkedId is -1 for a group with no checked button, and that value is what lands in
        // choices_.
        choices_.*group.choice = group.buttons->checkedId();
    }
}

void CKestrumConfig::PushChoices() {
    for (const RadioGroup& group : groups_) {
        // A value with no button at that index leaves the group unchecked.
        if (QAbstractButton* button = group.buttons->button(choices_.*group.choice)) {
            button->setChecked(true);
        }
    }
}

void CKestrumConfig::UpdateFolderControls() {
    // The folder edit and browse button of a side are usable only while that side's output is
    // kPlaceFolder.
    const bool lockFolder = choices_.lockOutput == settings::kPlaceFolder;
    lockFolder_->setEnabled(lockFolder);
    control(kLockBrowse)->setEnabled(lockFolder);
    const bool unlockFolder = choices_.unlockOutput == settings::kPlaceFolder;
    unlockFolder_->setEnabled(unlockFolder);
    control(kUnlockBrowse)->setEnabled(unlockFolder);
}

void CKestrumConfig::UpdateDeleteButton() {
    control(kDeleteExtension)->setEnabled(!ignoreList_->selectedItems().isEmpty());
}

void CKestrumConfig::OnCommand(int id) {
    switch (id) {
    case core::IDOK:
        if (ApplySettings()) {
            // A failed save keeps the dialog open, after ApplySettings has shown its warning.
            EndDialog(core::IDOK);
        }
        break;
    case core::IDCANCEL:
        // Cancel writes nothing, but values already saved with Apply stay saved.
        EndDialog(core::IDCANCEL);
        break;
    case kApply:
        // Apply saves and leaves the dialog open; a failure shows only through the warning.
        ApplySettings();
        break;
    case kLockBrowse:
        BrowseFolder(*lockFolder_);
        break;
    case kUnlockBrowse:
        BrowseFolder(*unlockFolder_);
        break;
    case kAddExtension:
        AddExtension();
        break;
    case kDeleteExtension:
        DeleteExtension();
        break;
    case kPasswordButton: {
        // Its result changes nothing here: the dialog stays open either way.
        ui::CLoginCtrl login;
        login.RunPasswordDialog();
        break;
    }
    default:
        break;
    }
}

void CKestrumConfig::BrowseFolder(QLineEdit& edit) {
    // The browse starts from the folder the edit shows now.
    const QString chosen = ui::FileDialogs::BrowseFolder(this, ui::LoadString(kFolderSelectTitle),
                                                         ui::LoadString(kFolderSelectPrompt), edit.text());
    // A folder whose path cannot be kept whole is not taken.
    if (!chosen.isEmpty() && static_cast<std::size_t>(chosen.size()) < platform::kMaxPath) {
        SetFolderText(edit, chosen);
    }
}

void CKestrumConfig::AddExtension() {
    CSetIgnoreFileExt ask(this);
    // Any result other than IDOK leaves the list untouched.
    if (ui::ModalRunner::Run(ask) != core::IDOK) {
        return;
    }
    const std::u16string typed = ask.extension().toStdU16String();
    // The check runs against the rows shown now, unsaved additions included.
    for (int row = 0; row < ignoreList_->count(); ++row) {
        if (settings::SameExtensionText(ignoreList_->item(row)->text().toStdU16String(), typed)) {
            // An extension that SameExtensionText matches to a listed one is dropped without a
            // message.
            return;
        }
    }
    // The extension is added as typed; it is stored only when the settings are applied.
    ignoreList_->addItem(ask.extension());
}

void CKestrumConfig::DeleteExtension() {
    const QList<QListWidgetItem*> selected = ignoreList_->selectedItems();
    if (!selected.isEmpty()) {
        // takeItem hands the item back without deleting it, so it is deleted here; single
        // selection means at most one item goes.
        delete ignoreList_->takeItem(ignoreList_->row(selected.front()));
        ignoreList_->clearSelection();
    }
    // With the selection cleared, the delete button turns disabled.
    UpdateDeleteButton();
    RefreshChoices();
}

} // namespace kestrum::app
