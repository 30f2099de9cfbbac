/*
 * Rectangle arithmetic on screen rectangles whose right and bottom edges are exclusive.
 */
#include "droptarget/window/screen_geometry.h"

namespace kestrum::target {

ScreenPoint ClampToScreen(const ScreenRect& window, const ScreenRect& screen) {
    ScreenPoint corner{window.left, window.top};
    if (corner.x < 0) {
        corner.x = 0;
    }
    if (corner.y < 0) {
        corner.y = 0;
    }
    // Both shifts use the rectangle as given: a window spanning 1900 to 2100 on a screen ending at
    // 1920 moves back by 180, to x 1720.
    if (window.right > screen.right) {
        corner.x -= window.right - screen.right;
    }
    if (window.bottom > screen.bottom) {
        corner.y -= window.bottom - screen.bottom;
    }
    return corner;
}

bool OnSomeScreen(const ScreenRect& window, const std::vector<ScreenRect>& screens) {
    for (const ScreenRect& screen : screens) {
        // Strict comparisons make rectangles that only touch at an edge count as apart.
        if (window.left < screen.right && screen.left < window.right && window.top < screen.bottom &&
            screen.top < window.bottom) {
            return true;
        }
    }
    return false;
}

} // namespace kestrum::target
