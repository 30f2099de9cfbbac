// Which Qt platform a program starts on, so that Qt never aborts a process for want of a display.
#pragma once

namespace kestrum::ui {

// Without a platform chosen by the user (QT_QPA_PLATFORM), the desktop's is tried first and the
// offscreen one takes over where there is no display; true when this fallback was chosen. Called
// before the application object is made.
bool ChooseFallbackPlatform();

} // namespace kestrum::ui
