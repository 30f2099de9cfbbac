/*
 * Implements TargetWindowHost on a frameless, translucent Qt tool window and passes the window's
 * events on to the TargetController that Attach sets. The handlers and callbacks that call the
 * controller do nothing while controller_ is null. Each drawn frame is copied into frame_ and
 * painted with source composition, and its opaque pixels become the window mask. Timers live in
 * timers_, made on first use and restarted after that, and their timeouts return to the
 * controller's OnTimer. The window and tray menus share one command list, and EndProgram runs the
 * controller's OnDestroy once before leaving the event loop.
 */
#include "droptarget/window_qt/kestrum_target_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QUrl>

#include "core/engine/engine_ui.h"
#include "platform/text.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"
#include "ui/window_bus/window_bus.h"

namespace kestrum::target {

namespace {

constexpr int kMenuTemplate = 129;
constexpr int kProductNameString = 158;
constexpr int kMessageCaptionString = 214;
constexpr char kHelpPath[] = "/Kestrum730/help/index.html";

QImage FrameImage(const core::TargetSkin& skin, int frameIndex) {
    if (skin.frames.empty()) {
        return {};
    }
    // An index out of range draws frame 0, and an empty skin gives a null image.
    const int index = frameIndex >= 0 && frameIndex < static_cast<int>(skin.frames.size()) ? frameIndex : 0;
    const core::SkinBitmap& bitmap = skin.frames[index].bitmap;
    // Blue, green, red, alpha in memory is Qt's 32-bit ARGB on a little-endian machine.
    const QImage::Format format = bitmap.hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // This QImage constructor uses the bitmap's buffer without copying, so copy() detaches it from
    // the skin; each row is width * 4 bytes.
    return QImage(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4, format).copy();
}

// Clicks go through the fully transparent pixels to whatever lies below; every other pixel takes them.
QRegion OpaqueRegion(const QImage& frame) {
    // The mask is built from one-pixel-high runs of non-zero alpha: a row with alphas 0, 255, 255,
    // 0, 9 gives a run at x 1 of width 2 and one at x 4 of width 1.
    std::vector<QRect> runs;
    for (int y = 0; y < frame.height(); ++y) {
        // Rows are read as QRgb, which matches both 32-bit formats that FrameImage produces.
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width();) {
            if (qAlpha(row[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < frame.width() && qAlpha(row[x]) != 0) {
                ++x;
            }
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    // The runs are already ordered by row and by x within a row, and none overlap.
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

ScreenRect ToScreenRect(const QRect& r) {
    // Width and height become exclusive edges: (10, 20, 100, 50) gives right 110 and bottom 70.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QIcon TrayImage() {
    // The tray icon is made only here, so it shows the built-in skin's first frame whichever skin
    // the window shows.
    core::TargetSkin skin;
    // A skin that does not load gives no frame, and so an empty icon.
    (void)core::LoadBuiltInSkin(skin);
    return QIcon(QPixmap::fromImage(FrameImage(skin, 0)));
}

} // namespace

Ckestrum_targetDlg::Ckestrum_targetDlg() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool) {
    // Only the frame's pixels show; drops are enabled, and dragEnterEvent takes only drags that
    // carry URLs.
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    setWindowTitle(ui::LoadString(kProductNameString));
    ui::SetWindowClass(this, ui::kTargetWindowClass);
    // Both menus get the same commands; the tray menu refreshes its greying each time it is about
    // to show, as the tray menu.
    FillMenu(windowMenu_);
    FillMenu(trayMenu_);
    connect(&trayMenu_, &QMenu::aboutToShow, this, [this] { UpdateMenuState(trayMenu_, true); });
    tray_.setIcon(TrayImage());
    tray_.setToolTip(ui::LoadString(kProductNameString));
    tray_.setContextMenu(&trayMenu_);
    // Only a plain click (Trigger) counts; the tray's context menu takes the other button.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (controller_ != nullptr && reason == QSystemTrayIcon::Trigger) {
            controller_->OnTrayLeftClick();
        }
    });
}

Ckestrum_targetDlg::~Ckestrum_targetDlg() {
    // Both handlers capture this, so they are cleared as the window goes.
    ui::SetWindowMessageHandler(this, {});
    ui::SetBringToFrontHandler(this, {});
}

void Ckestrum_targetDlg::Attach(TargetController& controller) {
    // Set first, so the events raised by show() and by InitWindow's move already reach the
    // controller.
    controller_ = &controller;
    ui::SetWindowMessageHandler(
        this, [this](quint32 code, qint64) { return controller_ != nullptr ? controller_->OnKestrumMsg(code) : 0; });
    ui::SetBringToFrontHandler(this, [this] {
        // After the answer, so that a second start is not kept waiting while the re-login is open.
        QTimer::singleShot(0, this, [this] {
            if (controller_ != nullptr) {
                controller_->OnBroughtToFront();
            }
        });
    });
    // Shown before InitWindow, whose move and kept corner then work on the window's real geometry.
    show();
    controller.InitWindow();
    MenuStateChanged();
    tray_.show();
}

void Ckestrum_targetDlg::FillMenu(QMenu& menu) {
    // 0 marks a separator; this order is the order of both menus.
    const int commands[] = {kMenuEdit, kMenuSend, kMenuConf, 0, kMenuSkin, kMenuVersionInfo, kMenuHelp, 0, kMenuExit};
    for (const int command : commands) {
        if (command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(ui::TemplateText(kMenuTemplate, command));
        // The command id is kept as the object name, which UpdateMenuState reads back; a
        // separator's empty name reads as 0.
        action->setObjectName(QString::number(command));
        connect(action, &QAction::triggered, this, [this, command] {
            if (controller_ != nullptr) {
                controller_->OnCommand(command);
            }
        });
    }
}

void Ckestrum_targetDlg::UpdateMenuState(QMenu& menu, bool trayMenuOpen) {
    if (controller_ == nullptr) {
        return;
    }
    const TargetMenuState state = controller_->MenuState(trayMenuOpen);
    for (QAction* action : menu.actions()) {
        const int command = action->objectName().toInt();
        // Separators and exit keep their state; help and the Kestrum commands follow MenuState.
        if (command == kMenuHelp) {
            action->setEnabled(state.help);
        } else if (command != 0 && command != kMenuExit) {
            action->setEnabled(state.kestrumCommands);
        }
    }
}

void Ckestrum_targetDlg::DrawFrame(const core::TargetSkin& skin, int frameIndex) {
    frame_ = FrameImage(skin, frameIndex);
    // An empty skin gives a 0 by 0 window; otherwise the window takes the skin's size, not the
    // frame image's.
    setFixedSize(skin.frames.empty() ? QSize(0, 0) : QSize(skin.width, skin.height));
    const QRegion opaque = OpaqueRegion(frame_);
    // An empty mask is no mask at all, which would let the whole window take clicks: a picture without an
    // opaque pixel gets one outside the window instead.
    setMask(opaque.isEmpty() ? QRegion(-1, -1, 1, 1) : opaque);
    update();
}

void Ckestrum_targetDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source composition writes the transparent fill and the frame's alpha as they are, without
    // blending over what was painted before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (!frame_.isNull()) {
        painter.drawImage(0, 0, frame_);
    }
}

void Ckestrum_targetDlg::SetShown(bool shown) {
    setVisible(shown);
}

ScreenRect Ckestrum_targetDlg::WindowRect() const {
    return ToScreenRect(frameGeometry());
}

void Ckestrum_targetDlg::MoveTo(ScreenPoint corner) {
    move(corner.x, corner.y);
}

ScreenRect Ckestrum_targetDlg::PrimaryScreen() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 rectangle at the origin stands in.
    return ToScreenRect(screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768));
}

std::vector<ScreenRect> Ckestrum_targetDlg::Screens() const {
    std::vector<ScreenRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(ToScreenRect(screen->geometry()));
    }
    return screens;
}

bool Ckestrum_targetDlg::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void Ckestrum_targetDlg::BringToFront() {
    raise();
    activateWindow();
}

void Ckestrum_targetDlg::EndProgram() {
    // A second call, from the close event or a later message, does nothing, so OnDestroy runs
    // once.
    if (ended_) {
        return;
    }
    ended_ = true;
    if (controller_ != nullptr) {
        controller_->OnDestroy();
    }
    tray_.hide();
    hide();
    // Also ends a message box or login open at this moment.
    QCoreApplication::exit(0);
}

void Ckestrum_targetDlg::ShowMessage(int stringId) {
    // The window owns the box only while visible; a hidden window gives it no parent.
    ui::MessageBoxes::Show(stringId, core::MB_OK, kMessageCaptionString, isVisible() ? this : nullptr);
}

void Ckestrum_targetDlg::SetTimer(TargetTimer timer, int intervalMs) {
    // operator[] makes an empty slot for a new id; the QTimer and its connection are made once,
    // and each later call only restarts it with the new interval.
    auto& slot = timers_[timer];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        connect(slot.get(), &QTimer::timeout, this, [this, timer] {
            if (controller_ != nullptr) {
                controller_->OnTimer(timer);
            }
        });
    }
    slot->start(intervalMs);
}

void Ckestrum_targetDlg::KillTimer(TargetTimer timer) {
    // Stopping an id never started does nothing.
    if (const auto found = timers_.find(timer); found != timers_.end()) {
        found->second->stop();
    }
}

void Ckestrum_targetDlg::MenuStateChanged() {
    // The window menu is refreshed as not the tray menu and the tray menu as the tray menu, so
    // help follows each one's rule.
    UpdateMenuState(windowMenu_, false);
    UpdateMenuState(trayMenu_, true);
}

void Ckestrum_targetDlg::OpenHelp() {
    QDesktopServices::openUrl(QUrl(QStringLiteral(KESTRUM_HELP_SITE_TEXT) + QLatin1String(kHelpPath)));
}

void Ckestrum_targetDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && controller_ != nullptr) {
        // Global positions keep the drag arithmetic steady while the window moves.
        const QPoint p = event->globalPosition().toPoint();
        controller_->OnMousePress({p.x(), p.y()});
    }
}

void Ckestrum_targetDlg::mouseMoveEvent(QMouseEvent* event) {
    if (controller_ != nullptr) {
        // Moves are passed on whatever button is held; the controller ignores them outside a
        // left-button drag.
        const QPoint p = event->globalPosition().toPoint();
        controller_->OnMouseMove({p.x(), p.y()});
    }
}

void Ckestrum_targetDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && controller_ != nullptr) {
        controller_->OnMouseRelease();
    }
}

void Ckestrum_targetDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The greying is refreshed just before the menu opens at the cursor.
    UpdateMenuState(windowMenu_, false);
    activateWindow();
    windowMenu_.exec(event->globalPos());
}

void Ckestrum_targetDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted; dropEvent then keeps the local files among them.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void Ckestrum_targetDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void Ckestrum_targetDlg::dropEvent(QDropEvent* event) {
    std::vector<std::u16string> paths;
    // Non-local URLs are skipped, and the drop is accepted however many paths remain.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdU16String());
        }
    }
    event->acceptProposedAction();
    if (controller_ != nullptr) {
        controller_->OnDrop(paths);
    }
}

void Ckestrum_targetDlg::keyPressEvent(QKeyEvent* event) {
    // The window never ends through Enter or Escape.
    event->accept();
}

void Ckestrum_targetDlg::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && controller_ != nullptr) {
        // The state after the change is reported: true on gaining activation, false on losing it.
        controller_->OnActivation(isActiveWindow());
    }
    QWidget::changeEvent(event);
}

void Ckestrum_targetDlg::moveEvent(QMoveEvent* event) {
    if (controller_ != nullptr) {
        // Every move, MoveTo's included, reaches OnMoved, which compares it with the kept corner.
        controller_->OnMoved();
    }
    QWidget::moveEvent(event);
}

void Ckestrum_targetDlg::closeEvent(QCloseEvent* event) {
    // The desktop's close request (and the window bus's) ends the program as the exit command does.
    event->ignore();
    EndProgram();
}

bool DetachedProcessStarter::Start(const std::u16string& program, const std::vector<std::u16string>& arguments) {
    QStringList list;
    for (const std::u16string& argument : arguments) {
        list.append(QString::fromStdU16String(argument));
    }
    const QString path = QString::fromStdU16String(program);
    // Started detached, with the program's own folder as working directory; the result says only
    // whether it started.
    return QProcess::startDetached(path, list, QFileInfo(path).absolutePath());
}

} // namespace kestrum::target
