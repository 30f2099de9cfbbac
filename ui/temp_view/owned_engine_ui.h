// The engine UI whose message boxes belong to one window, for the messages a dialog owns.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/qt_engine_ui.h"

namespace kestrum::ui {

class OwnedEngineUi : public QtEngineUi {
public:
    explicit OwnedEngineUi(QWidget* owner) : owner_(owner) {}

    int Message(int id, unsigned flags, int captionId = core::kCaptionString) override;
    int MessageText(const std::u16string& text, unsigned flags, int captionId = core::kCaptionString) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace kestrum::ui
