// What the member-key and backup dialogs reach the user and the mail program through. A run uses
// the real ones; tests put their own in place.
#pragma once

#include "core/engine/engine_ui.h"
#include "core/keys/mail_sender.h"

namespace kestrum::app {

// Every member left empty is the real one.
struct KeyDialogServices {
    core::EngineUi* ui = nullptr;
    core::MailSender* mail = nullptr;
};

// Puts the services in place for its lifetime; the ones before come back afterwards.
class ScopedKeyDialogServices {
public:
    explicit ScopedKeyDialogServices(const KeyDialogServices& services);
    ~ScopedKeyDialogServices();
    ScopedKeyDialogServices(const ScopedKeyDialogServices&) = delete;
    ScopedKeyDialogServices& operator=(const ScopedKeyDialogServices&) = delete;

private:
    const KeyDialogServices* previous_;
};

// The engine dialogs and message boxes, with the member password dialog.
core::EngineUi& KeyDialogUi();
core::MailSender& KeyDialogMail();

} // namespace kestrum::app
