// The one window rectangle that Kestrum's main dialogs share, kept in the profile section
// Default as the decimal strings left, top, right, bottom, in screen coordinates both ways.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <cstdint>

class QWidget;

namespace kestrum::ui {

struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

enum ReadWindowRectResult : int {
    kNoWindowRect = 0,
    kWindowRectStored = 1,
};

// Writes the four values; a failed write leaves the old ones.
void SaveWindowRect(const WindowRect& rect);
// kWindowRectStored when at least one value is non-zero; absent values read as 0.
int ReadWindowRect(WindowRect& rect);

// The window's frame rectangle in screen coordinates (right and bottom exclusive).
WindowRect WindowRectOf(const QWidget& window);
// The shared destroy hook: SaveWindowRect of the window's own rectangle.
void SaveWindowRectOf(const QWidget& window);

// Where a window of the stored rectangle opens among these screens (whole screen areas): on the
// screen nearest to it, shifted (never resized) so that it lies on that screen; where it is
// wider or taller than the screen, its left or top edge wins.
QPoint PlaceStoredRect(const WindowRect& stored, const QList<QRect>& screens);

// Moves the window to the stored place; without a stored rectangle it stays where it is.
// Only the position changes: the window keeps its own size.
void RestoreWindowRect(QWidget& window);

} // namespace kestrum::ui
