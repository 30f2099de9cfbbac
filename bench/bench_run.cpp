// One lock or unlock per run, for scripts/bench to time beside other tools on the same files. Each
// runs the engine's worker as the programs do: in the job's own folders, flushed and placed.
//   bench_run lock <plain> <locked.kvt>          bench_run unlock <locked.kvt> <plain>
//   bench_run lockfolder <folder> <locked.kvc>   bench_run unlockfolder <locked.kvc> <folder>
//   bench_run findkey <locked> <n>               (the right key tried after n - 1 wrong ones)
//   bench_run write <bytes> <file>               (that many bytes written as a lock writes them and
//                                                flushed: the disk's own time, without the cipher)
//   bench_run aespath - -                        (prints the AES path this machine takes)
// and the operations as the programs run them with the default settings (the delete included):
//   bench_run lockitem <plain> -                 bench_run unlockitem <locked> -
//   bench_run changegroup <locked> -             (to the second group, in place)
//   bench_run byhand <locked> <plain>            (unlocked to <plain>, which is locked again with the
//                                                second group: the change of group by hand)
// Ends with "VmHWM <kB>" on stderr, the peak resident memory of the run, and after a lock with
// "placed <seconds>": how long the placement took, the output's flush included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/program_runs.h"
#include "core/cipher/aes_cbc.h"
#include "core/engine/job_folder.h"
#include "core/engine/lock_engine.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_worker.h"
#include "core/engine/unlock_engine.h"
#include "core/engine/unlock_worker.h"
#include "core/format/key_check.h"
#include "platform/direct_writer.h"
#include "platform/durable_file.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

using namespace kestrum;
using namespace kestrum::core;

// LockWorker's steps with a clock around the placement.
int Lock(const std::u16string& source, const std::u16string& target) {
    LockJobState& state = TheLockJobState();
    state.lockSource = source;
    state.lockTarget = target;
    SetKeyText(state.lockGroupId, bench::kFirstGroup);
    CAesEnc engine;
    engine.ResetJob();
    JobFolders folders;
    if (!folders.Create()) {
        return kLockNoWorkFolder;
    }
    std::u16string workOutput;
    LockToWork(engine, folders, workOutput);
    const auto placing = std::chrono::steady_clock::now();
    PlaceLockedFile(engine, workOutput, folders.journal());
    const std::chrono::duration<double> placed = std::chrono::steady_clock::now() - placing;
    std::fprintf(stderr, "placed %.4f\n", placed.count());
    return state.lockResult;
}

// A locked folder's target is its archive's name, the plain folder that name without ".zip".
int Unlock(const std::u16string& locked, const std::u16string& target) {
    LockJobState& state = TheLockJobState();
    state.unlockSource = locked;
    state.unlockTarget = target;
    SetKeyText(state.unlockKey, bench::kFirstGroup);
    state.unlockDateFlag = 1;
    CAesDec engine;
    engine.ResetJob();
    UnlockWorker(engine);
    return state.unlockResult;
}

int FindKey(CipherContext& context, const std::u16string& locked, int n) {
    KeyCheck check;
    if (ReadKeyCheck(locked, check) != kKeyCheckRead) {
        return 1;
    }
    for (int i = 1; i < n; ++i) {
        if (TestKeyOnCheck(context, check, bench::kSecondGroup) == kKeyOpens) {
            return 1;
        }
    }
    return TestKeyOnCheck(context, check, bench::kFirstGroup) == kKeyOpens ? 0 : 1;
}

// Through the direct writer's pieces, as the lock's body goes, then flushed as the placement does.
int Write(std::uint64_t bytes, const std::u16string& path) {
    platform::File file;
    if (file.Open(path, "wb") != platform::FileResult::Ok) {
        return 1;
    }
    bool written = true;
    {
        platform::DirectWriter writer(file, bytes);
        const std::vector<std::uint8_t> piece(std::size_t{1} << 20, 0x5A);
        for (std::uint64_t left = bytes; written && left > 0;) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
            written = writer.Write(piece.data(), count) == count;
            left -= count;
        }
        written = written && writer.Finish();
    }
    written = file.Close() == platform::FileResult::Ok && written;
    return written && platform::SyncFile(path) == platform::FileResult::Ok ? 0 : 1;
}

void TellPeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            std::fprintf(stderr, "VmHWM %s\n", line.substr(6).c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_run lock|unlock|lockfolder|unlockfolder|findkey|write|aespath|lockitem|"
                             "unlockitem|changegroup|byhand <from> <to>\n");
        return 2;
    }
    const std::string what = argv[1];
    const std::u16string from = platform::FromUtf8(argv[2]);
    const std::u16string to = platform::FromUtf8(argv[3]);
    int result = 2;
    if (what == "lock" || what == "lockfolder") {
        result = Lock(from, to);
    } else if (what == "unlock") {
        result = Unlock(from, to);
    } else if (what == "unlockfolder") {
        result = Unlock(from, to + u".zip");
    } else if (what == "findkey") {
        CipherContext context;
        result = FindKey(context, from, std::atoi(argv[3]));
    } else if (what == "write") {
        result = Write(std::strtoull(argv[2], nullptr, 10), to);
    } else if (what == "lockitem" || what == "unlockitem" || what == "changegroup" || what == "byhand") {
        bench::AddBenchGroups();
        if (what == "lockitem") {
            result = bench::LockAsProgram(from, bench::kFirstGroup);
        } else if (what == "unlockitem") {
            result = bench::UnlockAsProgram(from);
        } else if (what == "changegroup") {
            result = bench::ChangeGroupAsProgram(from, bench::kSecondGroup);
        } else {
            result = bench::UnlockAsProgram(from);
            result = result == 0 ? bench::LockAsProgram(to, bench::kSecondGroup) : result;
        }
    } else if (what == "aespath") {
        std::printf("%s\n", AesPathName(ActiveAesPath()));
        return 0;
    }
    TellPeakMemory();
    if (result != 0) {
        std::fprintf(stderr, "bench_run %s: result %d\n", what.c_str(), result);
        return 1;
    }
    return 0;
}
