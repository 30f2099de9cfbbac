// CAltInvalidZip: the report of names that had to be converted for the archive: the item's path
// and the two sentences in three static texts, the converted names in a list below.
#pragma once

#include <QString>

#include "ui/kestrum_dialog.h"

class QListWidget;

namespace kestrum::ui {

class CAltInvalidZip : public KestrumDialog {
    Q_OBJECT

public:
    explicit CAltInvalidZip(QWidget* parent = nullptr);

    // Set before the dialog runs: path "\n" sentence "\n" sentence "\n\n\n" names, one a line.
    void setMessageText(const QString& text) { messageText_ = text; }

    // The list's horizontal extent: its widest name plus 5 pixels.
    int horizontalExtent() const { return extent_; }

protected:
    bool InitDialog() override;

private:
    QString messageText_;
    QListWidget* list_ = nullptr;
    int extent_ = 0;
};

} // namespace kestrum::ui
