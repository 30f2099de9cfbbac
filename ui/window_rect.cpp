/*
 * Saves and restores the one shared window rectangle through the profile and fits a stored
 * rectangle onto the present screens. Saving writes four decimal strings, and reading parses each
 * with a wcstol-like parser, treating four zeros as nothing stored. Restoring picks the screen
 * that overlaps the rectangle most, or the nearest one by squared gap when none overlaps. It then
 * shifts only the top-left corner so that the rectangle lies on that screen.
 */
#include "ui/window_rect.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>
#include <string>

#include "platform/profile.h"

namespace kestrum::ui {

namespace {

constexpr std::u16string_view kSection = u"Default";
constexpr std::u16string_view kLeft = u"left";
constexpr std::u16string_view kTop = u"top";
constexpr std::u16string_view kRight = u"right";
constexpr std::u16string_view kBottom = u"bottom";

std::u16string Decimal(std::int32_t value) {
    // to_string yields only ASCII digits and '-', so widening each char to one UTF-16 unit is
    // exact.
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Base-10 like wcstol: leading blanks, a sign, then digits up to the first other character;
// no digits read as 0, and values beyond 32 bits are clamped.
std::int32_t ParseDecimal(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // The running value is capped at INT_MAX + 1 on every digit, so a long digit string cannot
        // overflow long long and "-2147483648" still reaches INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    // Only the positive side needs clamping here: "99999999999" gives 2147483647, and
    // "-99999999999" gives -2147483648 through the cap above.
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadValue(std::u16string_view entry) {
    // An absent entry comes back as the default "0", so it reads as 0, the same as a stored zero.
    return ParseDecimal(platform::GetProfileString(kSection, entry, u"0"));
}

long long Area(const QRect& rect) {
    // isEmpty is true for a zero or negative width or height, so the intersection of two disjoint
    // rectangles counts as 0.
    return rect.isEmpty() ? 0 : static_cast<long long>(rect.width()) * rect.height();
}

// Gap between two ranges on one axis, 0 when they overlap.
long long Gap(long long aLow, long long aHigh, long long bLow, long long bHigh) {
    // The high ends are exclusive, so touching ranges give 0; a = [0,100) and b = [150,250) give
    // 50.
    if (aHigh <= bLow) {
        return bLow - aHigh;
    }
    if (bHigh <= aLow) {
        return aLow - bHigh;
    }
    return 0;
}

// The screen sharing the most area with the rectangle; when none does, the closest one.
qsizetype NearestScreen(const WindowRect& stored, const QList<QRect>& screens) {
    // QRect's two-point constructor includes both corners, so 1 is subtracted to keep right and
    // bottom exclusive.
    const QRect rect(QPoint(stored.left, stored.top), QPoint(stored.right - 1, stored.bottom - 1));
    qsizetype best = 0;
    // Starting below 0 makes the first screen the pick even when nothing overlaps, and a tie keeps
    // the earlier screen.
    long long bestArea = -1;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const long long area = Area(screens[i].intersected(rect));
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (bestArea > 0) {
        return best;
    }
    long long bestDistance = LLONG_MAX;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect& s = screens[i];
        // The screen's right and bottom edges are summed in long long so that the width added to
        // the left edge cannot overflow int.
        const long long dx = Gap(stored.left, stored.right, s.left(), static_cast<long long>(s.left()) + s.width());
        const long long dy = Gap(stored.top, stored.bottom, s.top(), static_cast<long long>(s.top()) + s.height());
        const long long distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace

void SaveWindowRect(const WindowRect& rect) {
    // A place not saved only costs the next start its position.
    (void)platform::WriteProfileString(kSection, kLeft, Decimal(rect.left));
    (void)platform::WriteProfileString(kSection, kTop, Decimal(rect.top));
    (void)platform::WriteProfileString(kSection, kRight, Decimal(rect.right));
    (void)platform::WriteProfileString(kSection, kBottom, Decimal(rect.bottom));
}

int ReadWindowRect(WindowRect& rect) {
    rect.left = ReadValue(kLeft);
    rect.top = ReadValue(kTop);
    rect.right = ReadValue(kRight);
    rect.bottom = ReadValue(kBottom);
    // A rectangle saved as exactly 0,0,0,0 is read back as no rectangle.
    const bool stored = rect.left != 0 || rect.top != 0 || rect.right != 0 || rect.bottom != 0;
    return stored ? kWindowRectStored : kNoWindowRect;
}

WindowRect WindowRectOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    return WindowRect{frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()};
}

void SaveWindowRectOf(const QWidget& window) {
    SaveWindowRect(WindowRectOf(window));
}

QPoint PlaceStoredRect(const WindowRect& stored, const QList<QRect>& screens) {
    if (screens.isEmpty()) {
        // Without any screen, the stored top-left corner is used as it is.
        return QPoint(stored.left, stored.top);
    }
    const QRect& screen = screens[NearestScreen(stored, screens)];
    const long long width = static_cast<long long>(stored.right) - stored.left;
    const long long height = static_cast<long long>(stored.bottom) - stored.top;
    const long long screenRight = static_cast<long long>(screen.left()) + screen.width();
    const long long screenBottom = static_cast<long long>(screen.top()) + screen.height();
    long long left = stored.left;
    long long top = stored.top;
    // Right edge first, then left, so that a window wider than the screen keeps its left edge.
    if (left + width > screenRight) {
        left = screenRight - width;
    }
    if (left < screen.left()) {
        left = screen.left();
    }
    if (top + height > screenBottom) {
        top = screenBottom - height;
    }
    if (top < screen.top()) {
        top = screen.top();
    }
    return QPoint(static_cast<int>(left), static_cast<int>(top));
}

void RestoreWindowRect(QWidget& window) {
    WindowRect stored;
    if (ReadWindowRect(stored) == kNoWindowRect) {
        return;
    }
    QList<QRect> screens;
    // geometry() is the whole screen area, not the part that panels leave free.
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->geometry());
    }
    // Only move is called, so the window's own size stays as it is.
    window.move(PlaceStoredRect(stored, screens));
}

} // namespace kestrum::ui
