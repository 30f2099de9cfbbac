// Ckestrum_targetDlg: the drop target's window of class "KestrumTarget", a frameless translucent widget
// that shows the skin, takes drops, moves with the mouse, and carries the context menu and the tray icon.
// Everything it decides is the controller's; this is the adapter to Qt.
#pragma once

#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "droptarget/window/target_controller.h"

namespace kestrum::target {

class Ckestrum_targetDlg final : public QWidget, public TargetWindowHost {
    Q_OBJECT

public:
    Ckestrum_targetDlg();
    ~Ckestrum_targetDlg() override;

    // Joins the controller to the window and the window to the bus, adds the tray icon and shows.
    void Attach(TargetController& controller);

    // TargetWindowHost
    void DrawFrame(const core::TargetSkin& skin, int frameIndex) override;
    bool IsShown() const override { return isVisible(); }
    void SetShown(bool shown) override;
    ScreenRect WindowRect() const override;
    void MoveTo(ScreenPoint corner) override;
    ScreenRect PrimaryScreen() const override;
    std::vector<ScreenRect> Screens() const override;
    bool TrayAvailable() const override;
    void BringToFront() override;
    void EndProgram() override;
    void ShowMessage(int stringId) override;
    void SetTimer(TargetTimer timer, int intervalMs) override;
    void KillTimer(TargetTimer timer) override;
    void MenuStateChanged() override;
    void OpenHelp() override;

    QSystemTrayIcon& trayIcon() { return tray_; }
    QMenu& trayMenu() { return trayMenu_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillMenu(QMenu& menu);
    void UpdateMenuState(QMenu& menu, bool trayMenuOpen);

    TargetController* controller_ = nullptr;
    QImage frame_;
    QMenu windowMenu_;
    QMenu trayMenu_;
    QSystemTrayIcon tray_;
    std::map<TargetTimer, std::unique_ptr<QTimer>> timers_;
    bool ended_ = false;
};

// Starts programs detached, so that no child is left for the drop target to reap.
class DetachedProcessStarter final : public ProcessStarter {
public:
    bool Start(const std::u16string& program, const std::vector<std::u16string>& arguments) override;
};

} // namespace kestrum::target
