// The base of every Kestrum dialog: controls placed in dialog units and named by their numeric
// id ("1015"), Windows-style results (IDOK 1, IDCANCEL 2, -1 after a quit), the Enter/Escape
// policy, captions from the string table, and the hooks that ModalRunner calls.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <cstdint>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kestrum::ui {

class ElidedLabel;

// What a title bar takes besides its caption: the icon and the close button, with some air.
inline constexpr int kTitleBarRoomPixels = 110;

// The width a window needs to show this caption whole in its title bar, which window managers draw in a
// bold face of about the window's own font.
int TitleBarWidth(const QWidget& window, const QString& caption);

class KestrumDialog : public QDialog {
    Q_OBJECT

public:
    enum class Keys {
        // Enter presses the default (or focused) button, Escape and the close box send IDCANCEL.
        Standard,
        // Enter and Escape are swallowed, so the dialog never ends through the keyboard; the
        // close box still sends IDCANCEL.
        SwallowEnterEscape,
    };

    // A dialog on template `templateId` of the given size in dialog units.
    KestrumDialog(int templateId, int widthDlu, int heightDlu, Keys keys, QWidget* parent = nullptr);
    ~KestrumDialog() override;

    int templateId() const { return templateId_; }
    // Unique in the process; what MainWindowId and CurrentDialogId publish.
    std::uint64_t windowId() const { return windowId_; }
    // The control with this id (objectName "<id>"), or nullptr.
    QWidget* control(int id) const;

    // Dialog units of this dialog's font, as the class library converts them.
    QRect DluToPixels(const QRect& dlu) const;

    // Called by ModalRunner: initialisation (false when the dialog ended itself there), the end
    // forced by a quit request, waiting for an end without showing, and the destroy hook.
    bool RunInit();
    virtual void EndForQuit();
    void WaitUntilEnded();
    bool Ended() const { return ended_; }
    int EndResult() const { return endResult_; }
    void RunDestroy();

protected:
    // OnInitDialog: fill the controls; return false after EndDialog to end at once.
    virtual bool InitDialog() { return true; }
    // A button with this id was pressed (also IDCANCEL from Escape and the close box). The
    // default ends the dialog with IDOK or IDCANCEL.
    virtual void OnCommand(int id);
    // The window is going away (after every end, also one forced by a quit).
    virtual void OnDestroy() {}

    void EndDialog(int result);

    // Caption from string `id` / from the template's caption text.
    // A caption wider than the dialog's title bar widens the dialog, its controls kept centred, so the
    // caption is never cut short.
    void SetCaptionString(int id);
    void SetCaptionText(const QString& text);

    // Controls, created in template (tab) order.
    QPushButton* AddButton(int id, const QString& text, const QRect& dlu, bool isDefault);
    QLabel* AddStatic(int id, const QString& text, const QRect& dlu);
    ElidedLabel* AddElidedStatic(int id, const QString& text, const QRect& dlu);
    QListWidget* AddListBox(int id, const QRect& dlu);
    QProgressBar* AddProgressBar(int id, const QRect& dlu);

    void reject() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(QWidget* widget, int id, const QRect& dlu);

    int templateId_;
    Keys keys_;
    std::uint64_t windowId_;
    bool ended_ = false;
    bool destroyed_ = false;
    int endResult_ = -1;
};

} // namespace kestrum::ui
