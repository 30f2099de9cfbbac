/*
 * Runs a ring of up to four 1 MiB slots between one reader thread and the caller. ReadLoop fills
 * the slots in order through fill_. Next hands the caller the oldest filled slot, and Release
 * frees it for refilling. filledCount_ and releasedCount_ count slots over the whole body, and
 * index modulo slotCount_ picks the slot. Both counters, failed_ and stopping_ are shared under
 * mutex_.
 */
#include "core/format/body_read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace kestrum::core::detail {

BodyReadAhead::~BodyReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    if (reader_.joinable()) {
        reader_.join();
    }
}

bool BodyReadAhead::Start(std::uint64_t bodyBytes, Fill fill) {
    // Example: a 2.5 MiB body gives 3 slots, and a 10 MiB body gives 4.
    slotCount_ =
        static_cast<std::size_t>(std::min<std::uint64_t>(kMostSlots, (bodyBytes + kSlotBytes - 1) / kSlotBytes));
    slots_ = platform::MakeLargeBuffer(slotCount_ * kSlotBytes);
    if (!slots_) {
        return false;
    }
    fill_ = std::move(fill);
    try {
        reader_ = std::thread(&BodyReadAhead::ReadLoop, this, bodyBytes);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void BodyReadAhead::ReadLoop(std::uint64_t bodyBytes) {
    std::uint64_t index = 0;
    for (std::uint64_t left = bodyBytes; left > 0; ++index) {
        {
            std::unique_lock lock(mutex_);
            // The reader may run at most slotCount_ slots ahead of the caller's releases.
            released_.wait(lock, [&] { return index - releasedCount_ < slotCount_ || stopping_; });
            if (stopping_) {
                return;
            }
        }
        const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(left, kSlotBytes));
        // The fill runs outside the lock, so the caller can take and release other slots
        // meanwhile.
        const bool read = fill_(SlotAt(index), bytes);
        {
            const std::lock_guard lock(mutex_);
            if (read) {
                lengths_[index % slotCount_] = bytes;
                filledCount_ = index + 1;
            } else {
                failed_ = true;
            }
        }
        filled_.notify_one();
        if (!read) {
            return;
        }
        left -= bytes;
    }
}

std::uint8_t* BodyReadAhead::Next(std::size_t& bytes) {
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [this] { return filledCount_ > releasedCount_ || failed_; });
    // Slots filled before a failure are still handed out; nullptr comes only once all of them are
    // released.
    if (filledCount_ == releasedCount_) {
        return nullptr;
    }
    bytes = lengths_[releasedCount_ % slotCount_];
    return SlotAt(releasedCount_);
}

void BodyReadAhead::Release() {
    {
        const std::lock_guard lock(mutex_);
        ++releasedCount_;
    }
    released_.notify_one();
}

} // namespace kestrum::core::detail
