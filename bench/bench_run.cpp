// One lock or unlock per run, for scripts/bench to time beside other tools on the same files:
//   bench_run lock <plain> <locked>          bench_run unlock <locked> <plain>
//   bench_run unlockflush <locked> <plain>   (the unlock, then the output flushed to the disk, as the
//                                            engines flush it before they place it)
//   bench_run lockfolder <folder> <locked>   bench_run unlockfolder <locked> <folder>
//   bench_run findkey <locked> <n>           (the right key tried after n - 1 wrong ones)
//   bench_run aespath - -                    (prints the AES path this machine takes)
// Ends with "VmHWM <kB>" on stderr: the peak resident memory of the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/archive/folder_archiver.h"
#include "core/cipher/aes_cbc.h"
#include "core/format/header_times.h"
#include "core/format/key_check.h"
#include "core/format/locked_file.h"
#include "platform/durable_file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/text.h"

namespace {

using namespace kestrum;
using namespace kestrum::core;

constexpr const char* kGroupId = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
constexpr const char* kOtherGroupId = "fedcba9876543210ZYXWVUTSRQPONMLKJIHGFEDCBA";

int Lock(CipherContext& context, const std::u16string& plain, const std::u16string& locked) {
    HeaderTimes times;
    if (!detail::ReadSourceTimes(plain, times)) {
        return kEncryptFileSourceTimesUnreadable;
    }
    return LockPlainFile(context, times, platform::GetFileAttributes(plain), plain, locked, kGroupId);
}

int LockFolder(CipherContext& context, const std::u16string& folder, const std::u16string& locked) {
    FolderArchiver archiver;
    const std::u16string archive = locked + u".zip";
    int result = archiver.ZipFolder(folder, archive);
    if (result == kZipFolderDone) {
        result = Lock(context, archive, locked);
    }
    // A leftover from a run is replaced by the next one.
    (void)platform::DeletePlainFile(archive);
    return result;
}

int UnlockFolder(CipherContext& context, const std::u16string& locked, const std::u16string& folder) {
    const std::u16string archive = folder + u".zip";
    int result = UnlockToPlainFile(context, locked, archive, kGroupId, true, PlainOutputUse::ReadAgain);
    if (result == kDecryptFileDone) {
        FolderArchiver archiver;
        result = archiver.UnzipFolder(archive, folder);
    }
    // Cleanup after measuring; a leftover changes no result.
    (void)platform::SetFileAttributes(archive, 0);
    (void)platform::DeletePlainFile(archive);
    return result;
}

int FindKey(CipherContext& context, const std::u16string& locked, int n) {
    KeyCheck check;
    if (ReadKeyCheck(locked, check) != kKeyCheckRead) {
        return 1;
    }
    for (int i = 1; i < n; ++i) {
        if (TestKeyOnCheck(context, check, kOtherGroupId) == kKeyOpens) {
            return 1;
        }
    }
    return TestKeyOnCheck(context, check, kGroupId) == kKeyOpens ? 0 : 1;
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
        std::fprintf(stderr,
                     "usage: bench_run lock|unlock|unlockflush|lockfolder|unlockfolder|findkey|aespath <from> <to>\n");
        return 2;
    }
    const std::string what = argv[1];
    const std::u16string from = platform::FromUtf8(argv[2]);
    const std::u16string to = platform::FromUtf8(argv[3]);
    CipherContext context;
    int result = 2;
    if (what == "lock") {
        result = Lock(context, from, to);
    } else if (what == "unlock") {
        result = UnlockToPlainFile(context, from, to, kGroupId, true);
    } else if (what == "unlockflush") {
        result = UnlockToPlainFile(context, from, to, kGroupId, true);
        if (result == 0 && platform::SyncFile(to) != platform::FileResult::Ok) {
            result = 1;
        }
    } else if (what == "lockfolder") {
        result = LockFolder(context, from, to);
    } else if (what == "unlockfolder") {
        result = UnlockFolder(context, from, to);
    } else if (what == "findkey") {
        result = FindKey(context, from, std::atoi(argv[3]));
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
