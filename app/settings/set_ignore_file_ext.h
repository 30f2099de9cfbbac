// CSetIgnoreFileExt: asks for one extension to add to the ignore list. OK ("register") is offered only
// while the text is an extension the list can hold.
#pragma once

#include <QString>

#include "ui/kestrum_dialog.h"

class QLineEdit;

namespace kestrum::app {

class CSetIgnoreFileExt : public ui::KestrumDialog {
    Q_OBJECT

public:
    explicit CSetIgnoreFileExt(QWidget* parent = nullptr);

    // The text typed, after IDOK.
    const QString& extension() const { return extension_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;

private:
    void UpdateOk();

    QLineEdit* edit_ = nullptr;
    QString extension_;
};

} // namespace kestrum::app
