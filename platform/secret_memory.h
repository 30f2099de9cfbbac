// Memory for keys, passwords and the plain images of groups: whole pages of their own, left out of core dumps,
// locked in RAM where the lock limit allows (so they never reach swap; a refused lock is fine), and wiped
// before the pages go back.
#pragma once

#include <cstddef>
#include <new>

namespace kestrum::platform {

// Zeroed pages for `bytes` bytes; throws std::bad_alloc when there is no memory, as new does.
[[nodiscard]] void* AllocateSecretPages(std::size_t bytes);
// Wipes and gives back what AllocateSecretPages gave for the same `bytes`; nothing for nullptr.
void FreeSecretPages(void* pages, std::size_t bytes);

// An allocator for containers of secrets (std::vector<std::uint8_t, SecretAllocator<std::uint8_t>>).
template <typename T> struct SecretAllocator {
    using value_type = T;
    SecretAllocator() = default;
    template <typename U> SecretAllocator(const SecretAllocator<U>&) {}
    [[nodiscard]] T* allocate(std::size_t n) { return static_cast<T*>(AllocateSecretPages(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeSecretPages(p, n * sizeof(T)); }
    template <typename U> bool operator==(const SecretAllocator<U>&) const { return true; }
};

// One value-initialised T in secret pages of its own, for as long as the box lives.
template <typename T> class SecretBox {
public:
    SecretBox() : value_(new (AllocateSecretPages(sizeof(T))) T{}) {}
    ~SecretBox() {
        value_->~T();
        FreeSecretPages(value_, sizeof(T));
    }
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    T* value_;
};

} // namespace kestrum::platform
