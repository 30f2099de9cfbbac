/*
 * Sends the engine's message boxes through MessageBoxes with the dialog as their owner;
 * QPointer::data() yields null once that window has been destroyed.
 */
#include "ui/temp_view/owned_engine_ui.h"

#include <QString>

#include "ui/message_boxes.h"

namespace kestrum::ui {

int OwnedEngineUi::Message(int id, unsigned flags, int captionId) {
    return MessageBoxes::Show(id, flags, captionId, owner_.data());
}

int OwnedEngineUi::MessageText(const std::u16string& text, unsigned flags, int captionId) {
    return MessageBoxes::ShowText(QString::fromStdU16String(text), flags, captionId, owner_.data());
}

} // namespace kestrum::ui
