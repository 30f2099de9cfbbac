// Codes that every format routine gives the same meaning, for the shared steps behind them.
#pragma once

namespace kestrum::core::detail {

inline constexpr int kCodeDone = 0;
inline constexpr int kCodeEncryptRefused = -32; // a block operation found no schedule
inline constexpr int kCodeReadFailed = -36;     // a size, seek or read step failed
inline constexpr int kCodeWriteShort = -37;
inline constexpr int kCodeDecryptRefused = -43;

} // namespace kestrum::core::detail
