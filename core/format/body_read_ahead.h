// BodyReadAhead: the first stage of a lock's body on a thread of its own. The body is read and
// prepared (whitened, digested, padded) there in slots, in order, while the caller encrypts the
// slot before, so that the serial CBC chain waits neither for the source nor for the whitening.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/large_buffer.h"

namespace kestrum::core::detail {

class BodyReadAhead {
public:
    // Puts the next `bytes` of the body at `slot` and pads them to whole blocks; false when they
    // cannot be had, which ends the reading. Runs on the reading thread.
    using Fill = std::function<bool(std::uint8_t* slot, std::size_t bytes)>;

    // Whole blocks and whole whitening chunks; a slot is encrypted while the next ones are read.
    static constexpr std::size_t kSlotBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMostSlots = 4;

    BodyReadAhead() = default;
    // Stops the reading and joins its thread, whatever became of the body.
    ~BodyReadAhead();
    BodyReadAhead(const BodyReadAhead&) = delete;
    BodyReadAhead& operator=(const BodyReadAhead&) = delete;

    // Starts reading a body of `bodyBytes` (more than 0); false when the slots' memory or the
    // thread cannot be had, and nothing has been read.
    [[nodiscard]] bool Start(std::uint64_t bodyBytes, Fill fill);

    // The next slot in order with the count of body bytes in it; nullptr when the reading failed
    // before it. The slot stays the caller's until Release.
    [[nodiscard]] std::uint8_t* Next(std::size_t& bytes);
    void Release();

private:
    void ReadLoop(std::uint64_t bodyBytes);
    [[nodiscard]] std::uint8_t* SlotAt(std::uint64_t index) const {
        return slots_.get() + (index % slotCount_) * kSlotBytes;
    }

    Fill fill_;
    platform::LargeBuffer slots_;
    std::size_t slotCount_ = 0;

    std::mutex mutex_;
    std::condition_variable filled_;
    std::condition_variable released_;
    std::array<std::size_t, kMostSlots> lengths_{};
    std::uint64_t filledCount_ = 0;
    std::uint64_t releasedCount_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread reader_;
};

} // namespace kestrum::core::detail
