// Whether the drop target can show a skin file on this desktop: it loads, and it fits the primary screen
// that the drop target places its window on.
#pragma once

#include <optional>
#include <string>

#include "core/skin/target_skin.h"

namespace kestrum::app {

// The primary screen's size, or none without a screen.
[[nodiscard]] std::optional<core::ScreenSize> PrimaryScreenSize();

[[nodiscard]] bool SkinCanBeShown(const std::u16string& path);

} // namespace kestrum::app
