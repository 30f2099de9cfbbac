// The two ways this build runs AES: the table rounds, on every CPU, and the processor's AES instructions where
// the CPU has them. Both give the same bytes; the active one is decided once from the CPU's features.
#pragma once

namespace kestrum::core {

enum class AesPath {
    Table, // the table rounds of aes.cpp: every CPU, not constant-time
    AesNi, // AES-NI instructions: constant-time
};

[[nodiscard]] AesPath ActiveAesPath();
[[nodiscard]] bool IsAesPathAvailable(AesPath path);
// "table" or "AES-NI", for the benchmarks and the version information.
[[nodiscard]] const char* AesPathName(AesPath path);

} // namespace kestrum::core
