// The cipher working area embedded in every engine, dialog and blob routine: both AES-256
// schedules and the progress counters that the UI thread reads while a worker advances them.
#pragma once

#include "core/cipher/aes.h"
#include "platform/secret_memory.h"

#include <atomic>
#include <cstdint>

namespace kestrum::core {

struct CipherContext {
    // A new working area has no schedule (block operations refuse it) and zero progress. It leaves
    // the cancel flags alone: those belong to the job that runs, which clears them as it starts.
    CipherContext() : encryptSchedule(schedules_->encrypt), decryptSchedule(schedules_->decrypt) {}
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

private:
    struct Schedules {
        AesEncryptSchedule encrypt;
        AesDecryptSchedule decrypt;
    };
    // The schedules are the key in another form: pages of their own, out of dumps and swap.
    platform::SecretBox<Schedules> schedules_;

public:
    AesEncryptSchedule& encryptSchedule;
    AesDecryptSchedule& decryptSchedule;
    // Progress only: relaxed loads and stores are enough.
    std::atomic<std::int64_t> encBlocksTotal{0};
    std::atomic<std::int64_t> encBlocksDone{0};
    std::atomic<std::int64_t> decBlocksTotal{0};
    std::atomic<std::int64_t> decBlocksDone{0};
    std::atomic<std::int64_t> whitenChunksTotal{0};
    std::atomic<std::int64_t> whitenChunksDone{0};
};

} // namespace kestrum::core
