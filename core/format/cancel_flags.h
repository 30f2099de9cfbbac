// Process-wide stop words: the progress dialogs' Cancel buttons raise them and the cipher and
// whitening loops poll them. Written by the UI thread, read by a worker, hence atomic.
#pragma once

#include <atomic>

namespace kestrum::core {

inline std::atomic<bool> EncryptCancelFlag{false};
inline std::atomic<bool> DecryptCancelFlag{false};

} // namespace kestrum::core
