/*
 * Keeps one pointer to the installed services. ScopedKeyDialogServices puts its services there and
 * brings back the previous ones when it ends, so scopes nest like a stack. KeyDialogUi and
 * KeyDialogMail each return the installed member when one is set. Otherwise they return a real
 * one, built as a function-local static on first use.
 */
#include "app/member_key/key_services.h"

#include "app/member_password/xdg_mail_sender.h"
#include "app/member_password/zezi_vuzu_zid.h"
#include "ui/qt_engine_ui.h"

namespace kestrum::app {

namespace {

const KeyDialogServices* installed = nullptr;

} // namespace

// Only the address is kept, so the services object must outlive the scope, and scopes must end in
// the reverse order of their creation.
ScopedKeyDialogServices::ScopedKeyDialogServices(const KeyDialogServices& services) : previous_(installed) {
    installed = &services;
}

ScopedKeyDialogServices::~ScopedKeyDialogServices() {
    installed = previous_;
}

core::EngineUi& KeyDialogUi() {
    if (installed != nullptr && installed->ui != nullptr) {
        return *installed->ui;
    }
    static ui::QtEngineUi engineUi(
        [](int mode, core::PasswordBytes& password) { return AskMemberPassword(mode, password); });
    return engineUi;
}

core::MailSender& KeyDialogMail() {
    if (installed != nullptr && installed->mail != nullptr) {
        return *installed->mail;
    }
    static XdgMailSender sender;
    return sender;
}

} // namespace kestrum::app
