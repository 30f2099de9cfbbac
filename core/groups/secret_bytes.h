// A byte buffer for plain images that hold group IDs: in secret pages (out of dumps and swap), wiped before its
// memory is given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string.h>
#include <vector>

#include "platform/secret_memory.h"

namespace kestrum::core {

class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : bytes_(size) {}
    ~SecretBytes() { Clear(); }
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    SecretBytes& operator=(SecretBytes&& other) noexcept {
        if (this != &other) {
            Clear();
            bytes_ = std::move(other.bytes_);
            other.bytes_.clear();
        }
        return *this;
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // Wipes and frees.
    void Clear() {
        if (!bytes_.empty()) {
            explicit_bzero(bytes_.data(), bytes_.size());
        }
        bytes_.clear();
        bytes_.shrink_to_fit();
    }
    // Wipes the old contents first, so a smaller or larger size never leaves a copy behind.
    void Resize(std::size_t size) {
        Clear();
        bytes_.resize(size);
    }

    // Keeps the first `size` bytes; the ones cut off are wiped, not merely forgotten.
    void Truncate(std::size_t size) {
        if (size < bytes_.size()) {
            explicit_bzero(bytes_.data() + size, bytes_.size() - size);
            bytes_.resize(size);
        }
    }

    [[nodiscard]] std::uint8_t* data() { return bytes_.data(); }
    [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] bool empty() const { return bytes_.empty(); }
    [[nodiscard]] std::span<std::uint8_t> span() { return bytes_; }
    [[nodiscard]] std::span<const std::uint8_t> span() const { return bytes_; }

private:
    std::vector<std::uint8_t, platform::SecretAllocator<std::uint8_t>> bytes_;
};

} // namespace kestrum::core
