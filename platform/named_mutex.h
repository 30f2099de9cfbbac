// Named mutexes shared by the user's processes ("Kestrum730", "KESTRUM_TARGET", "KESTRUM_LOGIN"), as
// open-file-description locks on files in RuntimeFolder(). The kernel drops the locks of a process that dies,
// which the next waiter sees as an abandoned mutex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::platform {

enum class [[nodiscard]] MutexCreateResult : int{
    // No other handle existed; with initialOwner the mutex is owned by this handle.
    kCreated = 0,
    // Another handle (in this or another process) exists: this handle is open but owns nothing.
    kAlreadyExists = 183,
    // No handle: a name with a separator or empty, no runtime folder, or the lock file cannot be used.
    kFailed = -1,
};

enum class [[nodiscard]] MutexWaitResult : int{
    kAcquired = 0,
    // The previous owner went away without releasing; this handle owns the mutex now all the same.
    kAbandoned = 0x80,
    kTimeout = 0x102,
    // No handle, or the lock call failed.
    kFailed = -1,
};

// One handle. Ownership belongs to the handle (not to a thread) and counts recursively, so a thread that
// needs the mutex on its own uses its own handle. Closing a handle that still owns the mutex abandons it.
class NamedMutex {
public:
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Opens the mutex (closing any handle this object had). With initialOwner the mutex is taken only when no
    // other handle exists.
    [[nodiscard]] MutexCreateResult Create(std::u16string_view name, bool initialOwner);
    // Waits up to timeoutMs (0 tries once, kInfinite waits for good) to own the mutex.
    [[nodiscard]] MutexWaitResult Wait(std::uint32_t timeoutMs);
    // Gives up one level of ownership; false when this handle does not own the mutex.
    [[nodiscard]] bool Release();
    void Close();

    bool isOpen() const { return fd_ >= 0; }
    bool owned() const { return ownCount_ > 0; }

    // True when some handle owns the mutex now, one of the caller's own included; never takes it and never
    // makes the file.
    static bool IsHeldElsewhere(std::u16string_view name);

    // A mutex name is one file name: not empty, at most 200 bytes as UTF-8, no '/', '\\' or NUL, not "." or "..".
    static bool IsValidName(std::u16string_view name);

private:
    int fd_ = -1;
    std::uint32_t ownCount_ = 0;
};

} // namespace kestrum::platform
