#include "ui/alt_invalid_zip.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <algorithm>

#include "core/engine/engine_ui.h"
#include "ui/elided_label.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kTemplate = 172;
constexpr int kList = 1102;
constexpr int kFirstLine = 1038;
constexpr int kSecondLine = 1025;
constexpr int kThirdLine = 1034;
constexpr int kExtentMargin = 5;
// The dialog closed itself before it was shown.
constexpr int kClosedAtOnce = -1;

} // namespace

CAltInvalidZip::CAltInvalidZip(QWidget* parent) : KestrumDialog(kTemplate, 286, 150, Keys::SwallowEnterEscape, parent) {
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(117, 131, 50, 14), true);
    list_ = AddListBox(kList, QRect(7, 49, 272, 80));
    // The first line is the folder's path, cut in the middle when long; the two lines of the message
    // wrap, with room for it in either language.
    AddElidedStatic(kFirstLine, QString(), QRect(13, 9, 259, 8));
    AddStatic(kSecondLine, QString(), QRect(13, 18, 259, 20));
    AddStatic(kThirdLine, QString(), QRect(13, 39, 259, 8));
}

bool CAltInvalidZip::InitDialog() {
    SetCaptionString(core::kCaptionString);
    const QStringList lines = messageText_.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        EndDialog(kClosedAtOnce);
        return false;
    }
    const int statics[] = {kFirstLine, kSecondLine, kThirdLine};
    for (qsizetype i = 0; i < 3 && i < lines.size(); ++i) {
        static_cast<QLabel*>(control(statics[i]))->setText(lines[i]);
    }
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(lines[i]));
    }
    extent_ = widest + kExtentMargin;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(lines[i]);
        item->setSizeHint(QSize(extent_, metrics.height() + 2));
        list_->addItem(item);
    }
    return true;
}

} // namespace kestrum::ui
