// The Settings values the lock and unlock engines read, with their defaults when absent; kept in
// one place so that a settings module can take them over.
#pragma once

#include <string>

namespace kestrum::core {

// Only this value deletes: the plain source after a lock, the locked item after an unlock.
inline constexpr int kDeleteAfterJob = 2;

int DelPlainSetting();              // default 2
int DelLockSetting();               // default 2
std::u16string LockPathSetting();   // default empty
std::u16string UnlockPathSetting(); // default empty

} // namespace kestrum::core
