// CBackupPassDialog: the backup password, set for a new key bundle (mode 0) or entered for one to load
// (mode 1). OK gives the password bytes: the typed text in the thread code page, zero-filled.
#pragma once

#include <array>
#include <cstdint>

#include "app/member_password/password_dialog.h"

namespace kestrum::app {

// At most 32 bytes of password and a zero byte after them: the key text of a bundle.
using BackupPasswordBytes = std::array<std::uint8_t, 33>;

class CBackupPassDialog : public PasswordBytesDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 179;
    static constexpr int kPasswordEdit = 1019;
    static constexpr int kPrompt = 1035;
    static constexpr int kSetMode = 0;
    static constexpr int kEnterMode = 1;

    explicit CBackupPassDialog(QWidget* parent = nullptr);
    ~CBackupPassDialog() override;

    // Set before the dialog runs; kSetMode after construction.
    void setMode(int mode) { mode_ = mode; }

    // After IDOK: the password (all zero for an empty one); all zero otherwise.
    const BackupPasswordBytes& passwordBytes() const { return passwordBytes_; }

protected:
    bool InitDialog() override;
    void Ok() override;

private:
    int mode_ = kSetMode;
    BackupPasswordBytes passwordBytes_{};
};

// Runs the dialog in `mode`: IDOK with the bytes filled, any other result with them all zero.
int AskBackupPassword(int mode, BackupPasswordBytes& password);

} // namespace kestrum::app
