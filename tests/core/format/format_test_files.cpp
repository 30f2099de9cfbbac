/*
 * Gives the format tests byte-level file access. Whole files are written and read as byte vectors,
 * and a failure throws runtime_error so that a broken fixture stops the test. ReadHeaderOf and
 * RewriteHeader sit on ReadBytes and WriteBytes: they unchain and parse the stored header, or
 * chain it and write it back, so a test can change one header field of a locked file.
 */
#include "tests/core/format/format_test_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/text.h"

namespace kestrum::test {

std::u16string U16(const std::filesystem::path& path) {
    return platform::FromUtf8(path.string());
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state is checked after the write, so a failed or short write throws instead of
    // leaving a cut fixture.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes Pattern(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    // The seed is scrambled once so that nearby seeds start apart. Each byte is then the top eight
    // bits of a linear congruential step, whose high bits vary more than its low ones.
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& byte : bytes) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

core::LockHeader ReadHeaderOf(const std::filesystem::path& lockedPath) {
    Bytes bytes = ReadBytes(lockedPath);
    if (bytes.size() < core::kLockHeaderBytes) {
        throw std::runtime_error("no header in " + lockedPath.string());
    }
    core::StoredLockHeader stored;
    std::copy_n(bytes.begin(), stored.size(), stored.begin());
    core::UnchainLockHeader(stored);
    return core::ParseLockHeader(stored);
}

void RewriteHeader(const std::filesystem::path& lockedPath, const core::LockHeader& header) {
    Bytes bytes = ReadBytes(lockedPath);
    const core::StoredLockHeader stored = core::ChainLockHeader(header);
    std::copy(stored.begin(), stored.end(), bytes.begin());
    WriteBytes(lockedPath, bytes);
}

} // namespace kestrum::test
