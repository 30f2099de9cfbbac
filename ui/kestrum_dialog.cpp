/*
 * Implements the base dialog, a fixed-size modal QDialog whose controls are placed in dialog units
 * and found by their numeric id stored as objectName. ModalRunner drives it in order: the
 * constructor builds the controls, RunInit calls InitDialog and then widens the dialog for its
 * texts, EndDialog or EndForQuit ends it, and RunDestroy calls OnDestroy once. The end result is
 * kept in ended_ and endResult_, and show and hide are reported to ModalRunner.
 */
#include "ui/kestrum_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>

#include "core/engine/engine_ui.h"
#include "ui/accessible_controls.h"
#include "ui/elided_label.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"
#include "ui/text_room.h"

namespace kestrum::ui {

namespace {

// Starts at 1 and is atomic, so each dialog gets a distinct nonzero id, even when dialogs are
// built on several threads.
std::atomic<std::uint64_t> nextWindowId{1};

// Rounds half away from zero on a 64-bit product: MulDiv(7, 6, 4) = (42 + 2) / 4 = 11, and
// MulDiv(-7, 6, 4) = (-42 - 2) / 4 = -11. Callers here pass 4 or 8 as the denominator.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

bool IsEnterOrEscape(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

} // namespace

// The filter goes on the whole application, so it sees key presses from every window; eventFilter
// narrows them to this dialog.
KestrumDialog::KestrumDialog(int templateId, int widthDlu, int heightDlu, Keys keys, QWidget* parent)
    : QDialog(parent), templateId_(templateId), keys_(keys), windowId_(nextWindowId.fetch_add(1)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(DluToPixels(QRect(0, 0, widthDlu, heightDlu)).size());
    if (keys_ == Keys::SwallowEnterEscape) {
        // Like a message hook in front of every control: the keys never reach a button.
        qApp->installEventFilter(this);
    }
}

KestrumDialog::~KestrumDialog() {
    if (keys_ == Keys::SwallowEnterEscape) {
        qApp->removeEventFilter(this);
    }
}

// Controls added with id 0 get no objectName and cannot be found here.
QWidget* KestrumDialog::control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

QRect KestrumDialog::DluToPixels(const QRect& dlu) const {
    const QFontMetrics metrics(font());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The base width is the average width of the 52 letters, rounded. With a width of 364 pixels,
    // 364 / 26 = 14 and (14 + 1) / 2 = 7, so 50 dialog units across give MulDiv(50, 7, 4) = 88
    // pixels.
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    return QRect(MulDiv(dlu.x(), baseX, 4), MulDiv(dlu.y(), baseY, 8), MulDiv(dlu.width(), baseX, 4),
                 MulDiv(dlu.height(), baseY, 8));
}

bool KestrumDialog::RunInit() {
    // WidenForTexts runs even when InitDialog returned false; the dialog then reports false, as it
    // also does when it ended during initialisation.
    const bool keep = InitDialog();
    // The texts are all in place now, those of the template and those set at run time.
    WidenForTexts(*this);
    return keep && !ended_;
}

void KestrumDialog::EndForQuit() {
    EndDialog(core::kEndedByQuit);
}

// When the dialog has not ended yet, a nested event loop runs until finished is emitted.
void KestrumDialog::WaitUntilEnded() {
    if (ended_) {
        return;
    }
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void KestrumDialog::RunDestroy() {
    // The flag makes OnDestroy run at most once, however often ModalRunner calls this.
    if (!destroyed_) {
        destroyed_ = true;
        OnDestroy();
    }
}

void KestrumDialog::OnCommand(int id) {
    if (id == core::IDOK || id == core::IDCANCEL) {
        EndDialog(id);
    }
}

void KestrumDialog::EndDialog(int result) {
    // Both fields are set before done(), so handlers of finished already see the dialog as ended,
    // with its result.
    ended_ = true;
    endResult_ = result;
    done(result);
}

int TitleBarWidth(const QWidget& window, const QString& caption) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarRoomPixels;
}

void KestrumDialog::SetCaptionString(int id) {
    SetCaptionText(LoadString(id));
}

void KestrumDialog::SetCaptionText(const QString& text) {
    setWindowTitle(text);
    const int needed = TitleBarWidth(*this, text);
    if (needed <= width()) {
        return;
    }
    // If the dialog is 300 pixels wide and the caption needs 400, each direct child moves 50
    // pixels right and the width becomes 400.
    const int shift = (needed - width()) / 2;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->move(child->pos() + QPoint(shift, 0));
    }
    setFixedSize(needed, height());
}

void KestrumDialog::Place(QWidget* widget, int id, const QRect& dlu) {
    // An id of 0 or less leaves the widget unnamed.
    if (id > 0) {
        widget->setObjectName(QString::number(id));
    }
    widget->setGeometry(DluToPixels(dlu));
}

QPushButton* KestrumDialog::AddButton(int id, const QString& text, const QRect& dlu, bool isDefault) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(true);
    button->setDefault(isDefault);
    Place(button, id, dlu);
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    return button;
}

QLabel* KestrumDialog::AddStatic(int id, const QString& text, const QRect& dlu) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
    Place(label, id, dlu);
    return label;
}

ElidedLabel* KestrumDialog::AddElidedStatic(int id, const QString& text, const QRect& dlu) {
    auto* label = new ElidedLabel(this);
    label->setText(text);
    Place(label, id, dlu);
    return label;
}

QListWidget* KestrumDialog::AddListBox(int id, const QRect& dlu) {
    auto* list = new QListWidget(this);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Place(list, id, dlu);
    return list;
}

QProgressBar* KestrumDialog::AddProgressBar(int id, const QRect& dlu) {
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    Place(bar, id, dlu);
    return bar;
}

void KestrumDialog::reject() {
    // Escape and the close box arrive here; both are the IDCANCEL command.
    OnCommand(core::IDCANCEL);
}

void KestrumDialog::showEvent(QShowEvent* event) {
    PrepareForAssistiveTechnology(*this);
    QDialog::showEvent(event);
    ModalRunner::NoteShown(*this, true);
}

void KestrumDialog::hideEvent(QHideEvent* event) {
    ModalRunner::NoteShown(*this, false);
    QDialog::hideEvent(event);
}

// Only key presses in widgets whose top-level window is this dialog are consumed; other windows
// keep Enter and Escape.
bool KestrumDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && IsEnterOrEscape(static_cast<QKeyEvent*>(event)->key())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kestrum::ui
