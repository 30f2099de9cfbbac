// Window and screen rectangles in screen pixels, and the rule that brings a dragged window back onto
// the primary screen.
#pragma once

#include <vector>

namespace kestrum::target {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
};

// A window beyond the left or top edge moves to 0; one beyond the right or bottom edge moves back by the
// excess (both measured on the rectangle as it was). The new top-left corner.
ScreenPoint ClampToScreen(const ScreenRect& window, const ScreenRect& screen);

// Whether any part of the window lies on one of the screens.
bool OnSomeScreen(const ScreenRect& window, const std::vector<ScreenRect>& screens);

} // namespace kestrum::target
