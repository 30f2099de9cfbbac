/*
 * Lists the built-in skin and one entry per line of the target list, and lets the user make the
 * selected entry current or delete an installed one. Three containers stay in step by row: list_
 * row i matches targetPaths_[i] and targetFiles_[i], and row 0 is the built-in entry whenever
 * entries are shown. LoadTargetList clears and refills all three together. Make current stores the
 * file in the Target/path profile value, empty for the built-in skin, and then broadcasts
 * ReloadTarget. Delete removes the list line and the file, then reloads the list.
 */
#include "app/skin_list/select_target.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/skin_list/skin_on_screen.h"
#include "core/cipher/cipher_context.h"
#include "core/engine/engine_ui.h"
#include "core/format/cancel_flags.h"
#include "core/skin_list/target_list.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/profile.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"
#include "ui/window_rect.h"

namespace kestrum::app {

namespace {

// String-table ids for the caption, the built-in entry's name and the message boxes.
constexpr int kTargetsCaptionString = 244;
constexpr int kBuiltInTargetString = 275;
constexpr int kInvalidListString = 269;
constexpr int kNoListString = 270;
constexpr int kRemovedString = 204;
constexpr int kCannotShowString = 534;

// Resets both global cancel flags. This runs before the dialog is built and before a target line
// is removed through a CipherContext, so a flag left set elsewhere is not still set at those
// points.
void ClearCipherCancelFlags() {
    core::EncryptCancelFlag = false;
    core::DecryptCancelFlag = false;
}

// The saved current target. It is empty when none is saved, which is also the value
// MakeTargetCurrent writes for the built-in skin.
std::u16string CurrentTargetPath() {
    return platform::GetProfileString(u"Target", u"path", u"");
}

} // namespace

// The layout is in dialog units. The list group sits on the left. On the right is the
// current-entry group with the sunken name label, Make current, Delete and a wrapped note. OK is
// the default button.
CSelectTarget::CSelectTarget(QWidget* parent) : KestrumDialog(kTemplate, 393, 167, Keys::Standard, parent) {
    ClearCipherCancelFlags();
    using ui::TemplateText;
    auto* listFrame = new QGroupBox(TemplateText(kTemplate, "listGroup"), this);
    listFrame->setGeometry(DluToPixels(QRect(7, 7, 250, 153)));
    list_ = AddListBox(kList, QRect(14, 19, 236, 134));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection, not the current row: a list that takes the focus makes its first entry current
    // without selecting it.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    auto* currentFrame = new QGroupBox(TemplateText(kTemplate, "currentGroup"), this);
    currentFrame->setGeometry(DluToPixels(QRect(263, 7, 123, 126)));
    selectedName_ = AddStatic(kSelectedName, QString(), QRect(270, 22, 109, 12));
    selectedName_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    AddButton(kMakeCurrent, TemplateText(kTemplate, kMakeCurrent), QRect(270, 40, 109, 14), false);
    AddButton(kDelete, TemplateText(kTemplate, kDelete), QRect(270, 58, 109, 14), false);
    QLabel* note = AddStatic(-1, TemplateText(kTemplate, "note"), QRect(270, 78, 109, 40));
    note->setWordWrap(true);
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(336, 146, 50, 14), true);
}

// Read from the string table on each call. The same text is both entry 0's display text and its
// targetPaths_ value, and comparisons with it mark the built-in entry.
QString CSelectTarget::BuiltInName() const {
    return ui::LoadString(kBuiltInTargetString);
}

bool CSelectTarget::InitDialog() {
    SetCaptionString(kTargetsCaptionString);
    selectedName_->clear();
    LoadTargetList();
    UpdateTargetButtons();
    ui::RestoreWindowRect(*this);
    return true;
}

void CSelectTarget::OnDestroy() {
    ui::SaveWindowRectOf(*this);
}

// Appends to all three containers at once, so list row i keeps matching targetPaths_[i] and
// targetFiles_[i].
void CSelectTarget::AddEntry(const QString& text, const QString& path, const QString& file) {
    list_->addItem(text);
    targetPaths_.push_back(path);
    targetFiles_.push_back(file);
}

QListWidgetItem* CSelectTarget::SelectedItem() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// The path without extension is the line cut right after the last occurrence of its entry name.
// For example, if the name for "/s/Blue.TGT" is "Blue", rfind finds 3 and the cut at 3 + 4 = 7
// leaves "/s/Blue".
void CSelectTarget::FillTargetList(const std::vector<std::u16string>& lines) {
    AddEntry(BuiltInName(), BuiltInName(), QString());
    for (const std::u16string& line : lines) {
        std::u16string withoutExtension = line;
        const std::u16string name = core::TargetEntryName(line);
        withoutExtension.resize(line.rfind(name) + name.size());
        AddEntry(QString::fromStdU16String(name), QString::fromStdU16String(withoutExtension),
                 QString::fromStdU16String(line));
    }
}

int CSelectTarget::LoadTargetList() {
    // All three containers are cleared together so that rows and indexes stay matched.
    list_->clear();
    targetPaths_.clear();
    targetFiles_.clear();
    core::CipherContext context;
    std::vector<std::u16string> lines;
    const int read = core::ReadTargetList(context, lines);
    // With no list, or an unreadable one whose path is empty, only the built-in entry is offered
    // and no row is current. 0 is still returned in this case.
    if (read == core::kTargetListMissing || (read == core::kTargetListUnreadable && core::TargetListPath().empty())) {
        AddEntry(BuiltInName(), BuiltInName(), QString());
        list_->setCurrentRow(-1);
        return 0;
    }
    // A list too long to read is reported, and the list box stays empty. Any other failure leaves
    // the list box empty without a message.
    if (read == core::kTargetListTooLong) {
        ui::MessageBoxes::Show(kInvalidListString, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, this);
        return 0;
    }
    if (read != core::kTargetListRead) {
        return 0;
    }
    FillTargetList(lines);
    // Row 0 is the built-in entry here, so the label starts with the built-in name.
    selectedName_->setText(list_->item(0)->text());
    list_->setCurrentRow(0);
    return 1;
}

// Compares an entry's display text with the name TargetEntryName derives from the saved path.
// FillTargetList uses the same derivation for the entries, so the two match.
bool CSelectTarget::IsCurrentTarget(const QString& text) const {
    return QString::fromStdU16String(core::TargetEntryName(CurrentTargetPath())) == text;
}

void CSelectTarget::SelectionChanged() {
    QListWidgetItem* item = SelectedItem();
    // Deselection and entries with empty text leave the label and the buttons unchanged.
    if (item == nullptr || item->text().isEmpty()) {
        return;
    }
    selectedName_->setText(item->text());
    // Delete is offered only for an installed skin that is not current. Make current is not
    // touched here.
    control(kDelete)->setEnabled(!IsCurrentTarget(item->text()) && item->text() != BuiltInName());
}

// With no selection, both buttons are off. Otherwise the target list is read again from disk. If
// it holds at least one line, only Delete is updated, by the same rule as SelectionChanged. If it
// cannot be read or is empty, Make current is enabled and Delete disabled.
void CSelectTarget::UpdateTargetButtons() {
    QListWidgetItem* item = SelectedItem();
    if (item == nullptr) {
        control(kMakeCurrent)->setEnabled(false);
        control(kDelete)->setEnabled(false);
        return;
    }
    core::CipherContext context;
    std::vector<std::u16string> lines;
    if (core::ReadTargetList(context, lines) == core::kTargetListRead && !lines.empty()) {
        control(kDelete)->setEnabled(!IsCurrentTarget(item->text()) && item->text() != BuiltInName());
        return;
    }
    control(kMakeCurrent)->setEnabled(true);
    control(kDelete)->setEnabled(false);
}

// Handles these four ids itself and does not pass them to KestrumDialog::OnCommand. OK and Cancel
// end the dialog with their own id as the result.
void CSelectTarget::OnCommand(int id) {
    if (id == kMakeCurrent) {
        MakeTargetCurrent();
    } else if (id == kDelete) {
        DeleteTarget();
    } else if (id == core::IDOK || id == core::IDCANCEL) {
        EndDialog(id);
    }
}

void CSelectTarget::MakeTargetCurrent() {
    QListWidgetItem* item = SelectedItem();
    // The row is checked against targetFiles_, so no selection or a row outside the containers
    // does nothing.
    const int index = item != nullptr ? list_->row(item) : -1;
    if (index < 0 || index >= static_cast<int>(targetFiles_.size())) {
        return;
    }
    // The file as it was installed: "Blue.TGT" stays so, since no other spelling names it here.
    const QString path = targetPaths_[index] == BuiltInName() ? QString() : targetFiles_[index];
    // The drop target would show the built-in picture in its place without a word.
    if (!path.isEmpty() && !SkinCanBeShown(path.toStdU16String())) {
        ui::MessageBoxes::Show(kCannotShowString, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, this);
        return;
    }
    // A choice not saved only means the next start shows the previous target.
    (void)platform::WriteProfileString(u"Target", u"path", path.toStdU16String());
    // The buttons are refreshed and the broadcast is sent only after the new Target/path value has
    // been written.
    UpdateTargetButtons();
    ui::BroadcastWindowMessage(ui::KestrumMessage(), static_cast<quint32>(ui::KestrumMsgCode::ReloadTarget));
}

void CSelectTarget::DeleteTarget() {
    QListWidgetItem* item = SelectedItem();
    const int index = item != nullptr ? list_->row(item) : -1;
    const std::u16string folder = core::TargetFolder();
    // No selection, row 0 (the built-in skin), or an unknown Target folder ends the delete without
    // a message.
    if (index <= 0 || index >= static_cast<int>(targetFiles_.size()) || folder.empty()) {
        return;
    }
    // The installed file's own name, extension and letter case included, and in the Target folder whatever
    // the line says.
    const std::u16string listed = targetFiles_[index].toStdU16String();
    // Only the file-name part of the listed path is kept. For example, listed "/x/y/Blue.TGT" with
    // folder "/t" gives "/t/Blue.TGT". A line without a slash is used whole, because npos + 1
    // wraps to 0.
    const std::u16string path = folder + u"/" + listed.substr(listed.find_last_of(u'/') + 1);
    ClearCipherCancelFlags();
    core::CipherContext context;
    // A missing list is reported, but the file is still removed below.
    if (core::RemoveTargetLine(context, path) == core::kTargetLineNoList) {
        ui::MessageBoxes::Show(kNoListString, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, this);
    }
    if (platform::FileExists(path)) {
        // A failure shows in the delete.
        (void)platform::SetFileAttributes(path, 0);
        // The line is gone from the list; a leftover copy of a target is never shown again.
        (void)platform::DeletePlainFile(path);
    }
    // The list is rebuilt from disk, which drops the selection. The removed message is shown
    // whatever the steps above returned.
    LoadTargetList();
    UpdateTargetButtons();
    ui::MessageBoxes::Show(kRemovedString, core::MB_OK | core::MB_ICONINFORMATION, core::kCaptionString, this);
}

} // namespace kestrum::app
