// Small file helpers for the format tests: fixtures are written in code into the fresh user's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/format/lock_header.h"

namespace kestrum::test {

using Bytes = std::vector<std::uint8_t>;

std::u16string U16(const std::filesystem::path& path);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadBytes(const std::filesystem::path& path);

// A reproducible byte pattern with no runs, so that a shifted or repeated block shows.
Bytes Pattern(std::size_t size, std::uint32_t seed = 1);

// The unchained header of a locked file, and the same file rewritten with a changed header.
core::LockHeader ReadHeaderOf(const std::filesystem::path& lockedPath);
void RewriteHeader(const std::filesystem::path& lockedPath, const core::LockHeader& header);

} // namespace kestrum::test
