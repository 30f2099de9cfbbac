/*
 * Test fault points: ArmFault gives a point how many calls, or written bytes, still succeed and
 * which error follows, and installs hooks that the platform's file calls consult. Each FaultPoint
 * has a static slot with atomic counters, where -1 means disarmed, so any thread can draw from it
 * by compare-and-swap. An optional step hook runs at each checked point before its count is taken.
 */
#include "platform/fault_injection.h"

#include <algorithm>
#include <atomic>

namespace kestrum::platform {

namespace {

constexpr std::int64_t kDisarmed = -1;
// The array is sized from RegistryRead, so each FaultPoint value up to it has a slot.
constexpr std::size_t kPointCount = static_cast<std::size_t>(FaultPoint::RegistryRead) + 1;

std::atomic<StepHook> stepHook{nullptr};

void RunStepHook(FaultPoint point) {
    if (const StepHook hook = stepHook.load(); hook != nullptr) {
        hook(point);
    }
}

struct Fault {
    // Calls (or bytes) still allowed through; kDisarmed when the point is not armed.
    std::atomic<std::int64_t> remaining{kDisarmed};
    std::atomic<FileResult> error{FileResult::Failed};
};

Fault& FaultAt(FaultPoint point) {
    static Fault faults[kPointCount];
    return faults[static_cast<std::size_t>(point)];
}

// Takes up to `wanted` units from the point's allowance and gives how many were granted.
std::uint64_t Take(Fault& fault, std::uint64_t wanted) {
    auto remaining = fault.remaining.load();
    for (;;) {
        if (remaining == kDisarmed) {
            return wanted;
        }
        // With 3 remaining and 10 wanted, 3 are granted and 0 remain; the next call gets 0, which
        // signals the fault.
        const auto granted = std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(remaining));
        // On failure compare_exchange_weak reloads remaining, so the loop retries with the count
        // another thread left.
        if (fault.remaining.compare_exchange_weak(remaining, remaining - static_cast<std::int64_t>(granted))) {
            return granted;
        }
    }
}

FileResult SeamCheckCall(FaultPoint point) {
    RunStepHook(point);
    auto& fault = FaultAt(point);
    // ArmFault with after = 0 makes the very first call fail.
    return Take(fault, 1) == 1 ? FileResult::Ok : fault.error.load();
}

std::size_t SeamWriteAllowance(std::size_t wanted, FileResult* error) {
    RunStepHook(FaultPoint::Write);
    auto& fault = FaultAt(FaultPoint::Write);
    const auto granted = static_cast<std::size_t>(Take(fault, wanted));
    // A short grant is a partial write; the caller writes what was granted and gets the error.
    if (granted < wanted && error != nullptr) {
        *error = fault.error.load();
    }
    return granted;
}

constexpr FaultHooks kSeamHooks{SeamCheckCall, SeamWriteAllowance};

void Install() {
    InstallFaultHooks(&kSeamHooks);
}

} // namespace

void ArmFault(FaultPoint point, std::uint64_t after, FileResult error) {
    Install();
    auto& fault = FaultAt(point);
    // The error is stored before the count, so a call that sees the new count also sees the new
    // error.
    fault.error.store(error);
    // The count is clamped to INT64_MAX so a huge allowance cannot wrap to a negative value or to
    // kDisarmed.
    fault.remaining = static_cast<std::int64_t>(std::min<std::uint64_t>(after, INT64_MAX));
}

void DisarmFault(FaultPoint point) {
    FaultAt(point).remaining = kDisarmed;
}

void DisarmAllFaults() {
    for (std::size_t i = 0; i < kPointCount; ++i) {
        DisarmFault(static_cast<FaultPoint>(i));
    }
}

ScopedFault::ScopedFault(FaultPoint point, std::uint64_t after, FileResult error) : point_(point) {
    ArmFault(point, after, error);
}

ScopedFault::~ScopedFault() {
    DisarmFault(point_);
}

void SetStepHook(StepHook hook) {
    Install();
    stepHook = hook;
}

} // namespace kestrum::platform
