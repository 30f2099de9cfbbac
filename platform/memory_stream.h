// Byte buffers read and written with the calls of File that the readers and writers of our formats
// make, so that one body of code serves files on disk and images held in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/file.h"

namespace kestrum::platform {

class MemoryReader {
public:
    explicit MemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool IsOpen() const { return true; }
    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Tell() const { return position_; }

    // As a file's seek: anywhere from the start on, the end and beyond included.
    [[nodiscard]] bool Seek(std::int64_t offset, SeekOrigin origin) {
        const std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : Size();
        if (offset < -base) {
            return false;
        }
        position_ = base + offset;
        return true;
    }

    std::size_t Read(void* buffer, std::size_t count) {
        const std::size_t left = position_ < Size() ? bytes_.size() - static_cast<std::size_t>(position_) : 0;
        const std::size_t taken = std::min(count, left);
        if (taken != 0) {
            std::memcpy(buffer, bytes_.data() + position_, taken);
        }
        position_ += static_cast<std::int64_t>(taken);
        return taken;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

// Appends to the buffer; never fails short.
class MemoryWriter {
public:
    explicit MemoryWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::size_t Write(const void* data, std::size_t count) {
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), from, from + count);
        return count;
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

} // namespace kestrum::platform
