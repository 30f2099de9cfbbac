// Test seam: makes copies, renames, writes, deletions or registry writes of the platform layer fail on purpose, so that
// callers can prove that a failure loses nothing. Process-wide; every counter is atomic. Arming and
// the step hook live in kestrum_platform_test_seam, which only tests link: a program has nothing to
// arm, and its operations go through untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_result.h"

namespace kestrum::platform {

enum class FaultPoint {
    Copy,          // CopyFileTo (and the copy step of a move between file systems)
    Rename,        // MoveFileReplace, MoveFileNoReplace
    Write,         // File::Write, counted in bytes
    Delete,        // DeletePlainFile, RemoveDirectory
    Sync,          // SyncFile, SyncFolderOf
    RegistryWrite, // CreateKey and SetValue of the registry hive (any error reads kFailure)
    RegistryRead,  // every call that reads the registry hive without writing it (kFailure)
};

// After `after` calls have gone through (bytes for Write), every further one fails with `error` until
// the point is disarmed: a full disk does not heal on the next call either.
void ArmFault(FaultPoint point, std::uint64_t after, FileResult error = FileResult::Failed);
void DisarmFault(FaultPoint point);
void DisarmAllFaults();

// Arms one point for the lifetime of the object and disarms it again.
class ScopedFault {
public:
    ScopedFault(FaultPoint point, std::uint64_t after, FileResult error = FileResult::Failed);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    FaultPoint point_;
};

// Called before every operation that a fault point counts (each File::Write call once), with its
// point: a test can end the process there to see what an interruption at that step leaves. nullptr
// removes it.
using StepHook = void (*)(FaultPoint point);
void SetStepHook(StepHook hook);

// For the platform's own operations. CheckCallFault counts one call and gives Ok or the armed error.
[[nodiscard]] FileResult CheckCallFault(FaultPoint point);
// How many of `wanted` bytes the next write may pass; fewer means the write fails after them with
// the result *error.
std::size_t WriteAllowance(std::size_t wanted, FileResult* error);

// Where the test seam plugs in. Without hooks (every program) each call is let through.
struct FaultHooks {
    FileResult (*checkCall)(FaultPoint point);
    std::size_t (*writeAllowance)(std::size_t wanted, FileResult* error);
};
void InstallFaultHooks(const FaultHooks* hooks);

} // namespace kestrum::platform
