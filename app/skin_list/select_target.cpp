#include "app/skin_list/select_target.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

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

constexpr int kTargetsCaptionString = 244;
constexpr int kBuiltInTargetString = 275;
constexpr int kInvalidListString = 269;
constexpr int kNoListString = 270;
constexpr int kRemovedString = 204;

void ClearCipherCancelFlags() {
    core::EncryptCancelFlag = false;
    core::DecryptCancelFlag = false;
}

std::u16string CurrentTargetPath() {
    return platform::GetProfileString(u"Target", u"path", u"");
}

} // namespace

CSelectTarget::CSelectTarget(QWidget* parent) : KestrumDialog(kTemplate, 393, 167, Keys::Standard, parent) {
    ClearCipherCancelFlags();
    using ui::TemplateText;
    auto* listFrame = new QGroupBox(TemplateText(kTemplate, "listGroup"), this);
    listFrame->setGeometry(DluToPixels(QRect(7, 7, 250, 153)));
    list_ = AddListBox(kList, QRect(14, 19, 236, 134));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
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

int CSelectTarget::LoadTargetList() {
    list_->clear();
    targetPaths_.clear();
    core::CipherContext context;
    std::vector<std::u16string> lines;
    const int read = core::ReadTargetList(context, lines);
    if (read == core::kTargetListMissing || (read == core::kTargetListUnreadable && core::TargetListPath().empty())) {
        list_->addItem(BuiltInName());
        targetPaths_.push_back(BuiltInName());
        list_->setCurrentRow(-1);
        return 0;
    }
    if (read == core::kTargetListTooLong) {
        ui::MessageBoxes::Show(kInvalidListString, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, this);
        return 0;
    }
    if (read != core::kTargetListRead) {
        return 0;
    }
    list_->addItem(BuiltInName());
    targetPaths_.push_back(BuiltInName());
    for (const std::u16string& line : lines) {
        std::u16string withoutExtension = line;
        const std::u16string name = core::TargetEntryName(line);
        withoutExtension.resize(line.rfind(name) + name.size());
        list_->addItem(QString::fromStdU16String(name));
        targetPaths_.push_back(QString::fromStdU16String(withoutExtension));
    }
    selectedName_->setText(list_->item(0)->text());
    list_->setCurrentRow(0);
    return 1;
}

bool CSelectTarget::IsCurrentTarget(const QString& text) const {
    return QString::fromStdU16String(core::TargetEntryName(CurrentTargetPath())) == text;
}

void CSelectTarget::SelectionChanged() {
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || item->text().isEmpty()) {
        return;
    }
    selectedName_->setText(item->text());
    control(kDelete)->setEnabled(!IsCurrentTarget(item->text()) && item->text() != BuiltInName());
}

void CSelectTarget::UpdateTargetButtons() {
    QListWidgetItem* item = list_->currentItem();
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
    const int index = list_->currentRow();
    if (index < 0 || index >= static_cast<int>(targetPaths_.size())) {
        return;
    }
    const QString& entry = targetPaths_[index];
    const QString path = entry == BuiltInName() ? QString() : entry + QStringLiteral(".tgt");
    // A choice not saved only means the next start shows the previous target.
    (void)platform::WriteProfileString(u"Target", u"path", path.toStdU16String());
    UpdateTargetButtons();
    ui::BroadcastWindowMessage(ui::KestrumMessage(), static_cast<quint32>(ui::KestrumMsgCode::ReloadTarget));
}

void CSelectTarget::DeleteTarget() {
    QListWidgetItem* item = list_->currentItem();
    const std::u16string folder = core::TargetFolder();
    if (item == nullptr || folder.empty()) {
        return;
    }
    const std::u16string path = folder + u"/" + item->text().toStdU16String() + u".tgt";
    ClearCipherCancelFlags();
    core::CipherContext context;
    if (core::RemoveTargetLine(context, path) == core::kTargetLineNoList) {
        ui::MessageBoxes::Show(kNoListString, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, this);
    }
    if (platform::FileExists(path)) {
        // A failure shows in the delete.
        (void)platform::SetFileAttributes(path, 0);
        // The line is gone from the list; a leftover copy of a target is never shown again.
        (void)platform::DeletePlainFile(path);
    }
    LoadTargetList();
    UpdateTargetButtons();
    ui::MessageBoxes::Show(kRemovedString, core::MB_OK | core::MB_ICONINFORMATION, core::kCaptionString, this);
}

} // namespace kestrum::app
