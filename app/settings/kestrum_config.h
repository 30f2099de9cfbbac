// CKestrumConfig: the settings dialog (146). Where lock and unlock results go, what becomes of the
// source and of the locked item, what double-click and drop do with locked items, the login and
// screen-saver modes, and the ignore list. Everything is read when it opens and written on OK or Apply.
#pragma once

#include <string>
#include <vector>

#include "core/cipher/cipher_context.h"
#include "ui/kestrum_dialog.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace kestrum::app {

class CKestrumConfig : public ui::KestrumDialog {
    Q_OBJECT

public:
    explicit CKestrumConfig(QWidget* parent = nullptr);

    // For the lock commands, which never show the dialog: extensionList() from ignorelst.gid
    // (core::settings::ReadIgnoreListResult; an unreadable list reads empty).
    int ReadIgnoreList();
    const std::vector<std::u16string>& extensionList() const { return extensions_; }

    // The choices and folder edits from the Settings values, then the ignore list.
    void LoadSettingsIntoDialog();
    // Every value written, changed or not, then the ignore list (OK and Apply). False, after message
    // 423, when a value or the list could not be stored: OK then keeps the dialog open.
    bool ApplySettings();
    void LoadIgnoreListIntoDialog();
    // core::settings::SaveIgnoreListResult.
    int SaveIgnoreList();

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;

private:
    // Radio choices as indexes within their groups (-1 when none is checked).
    struct Choices {
        int lockOutput = 0;
        int unlockOutput = 0;
        int doubleClick = 0;
        int drop = 0;
        int source = 0;
        int login = 0;
        int screenSaver = 0;
        int lockedItem = 0;
    };
    struct RadioGroup {
        int Choices::*choice;
        QButtonGroup* buttons;
    };

    QButtonGroup* AddRadioGroup(int Choices::*choice, const std::vector<int>& ids, const QString& title,
                                const QRect& box, const std::vector<QRect>& buttons);
    QLineEdit* AddFolderEdit(int id, const QRect& dlu);
    void RefreshChoices();
    void PushChoices();
    void UpdateFolderControls();
    void UpdateDeleteButton();
    void BrowseFolder(QLineEdit& edit);
    void AddExtension();
    void DeleteExtension();

    core::CipherContext cipher_;
    Choices choices_;
    std::vector<RadioGroup> groups_;
    QLineEdit* lockFolder_ = nullptr;
    QLineEdit* unlockFolder_ = nullptr;
    QListWidget* ignoreList_ = nullptr;
    std::vector<std::u16string> extensions_;
};

} // namespace kestrum::app
