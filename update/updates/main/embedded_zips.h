// The two archives linked into the launcher at build time.
#pragma once

#include <cstdint>
#include <span>

namespace kestrum::update {

// Resource 144 (the installer package) or 145 (the settings tool); empty for any other id.
std::span<const std::uint8_t> EmbeddedZip(int id);

} // namespace kestrum::update
