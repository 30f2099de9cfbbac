// Helpers shared by the engine workers: the progress job around a worker, the percentage of a
// counter pair and the header times of a locked item, read before it is decrypted.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/engine/progress_host.h"
#include "core/format/lock_header.h"
#include "platform/file.h"

namespace kestrum::core {

inline constexpr std::uint32_t kFileAttributeNormal = 0x80;

// The dialog's ids with worker, poll and cancel bound to engine, whose job words are reset first;
// the worker sees the host's stage observer for as long as it runs.
template <typename Engine>
ProgressJob MakeEngineProgressJob(Engine& engine, int templateId, int captionId, int barId, void (*worker)(Engine&),
                                  int (*poll)(Engine&), void (*cancel)(Engine&)) {
    engine.ResetJob();
    ProgressJob job;
    job.templateId = templateId;
    job.captionId = captionId;
    job.barId = barId;
    job.work = [&engine, worker](ProgressStages& stages) {
        engine.stages = &stages;
        worker(engine);
        engine.stages = nullptr;
    };
    job.percent = [&engine, poll] { return poll(engine); };
    job.cancel = [&engine, cancel] { cancel(engine); };
    return job;
}

// done as a percentage of total; 0 while total is still 0.
template <typename T> std::int64_t Ratio(const std::atomic<T>& done, const std::atomic<T>& total) {
    const std::int64_t t = total.load(std::memory_order_relaxed);
    return t == 0 ? 0 : static_cast<std::int64_t>(done.load(std::memory_order_relaxed)) * 100 / t;
}

// The times and attributes of lockedPath's header, in the caller's result codes: doneCode once
// read, unreadableCode when the file does not open or its header does not read.
[[nodiscard]] inline int ReadLockedItemTimes(const std::u16string& lockedPath, HeaderTimes& times,
                                             std::uint32_t& attributes, int doneCode, int unreadableCode) {
    attributes = kFileAttributeNormal;
    platform::File file;
    if (file.Open(lockedPath, "rb") != platform::FileResult::Ok) {
        return unreadableCode;
    }
    return ReadHeaderTimes(times, attributes, std::move(file)) == kReadHeaderTimesDone ? doneCode : unreadableCode;
}

} // namespace kestrum::core
