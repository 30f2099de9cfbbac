// Clearing secrets (keys, password bytes, plain store images) from buffers in a way the compiler
// keeps.
#pragma once

#include <cstddef>
#include <string.h>

namespace kestrum::core::detail {

// An empty buffer may have no storage at all, which explicit_bzero must not be handed.
inline void Wipe(void* data, std::size_t length) {
    if (length != 0) {
        explicit_bzero(data, length);
    }
}

// Clears the buffer when the scope ends, on every return path.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t length) : data_(data), length_(length) {}
    ~WipeOnExit() { Wipe(data_, length_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* data_;
    std::size_t length_;
};

} // namespace kestrum::core::detail
