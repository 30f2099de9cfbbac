// Preloaded into a program by the tests: when the program ends normally, appends what the kernel holds
// of its dump settings to the file named by KESTRUM_DUMPABLE_PROBE, one line per process:
//   <pid> <program file> dumpable <0|1> core <soft limit> <hard limit>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

[[gnu::destructor]] void ReportDumpSettings() {
    const char* path = std::getenv("KESTRUM_DUMPABLE_PROBE");
    if (path == nullptr) {
        return;
    }
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) < 0) {
        exe[0] = '?'; // keeps the line's fields in place
    }
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%d %s dumpable %d core %llu %llu\n", static_cast<int>(getpid()), exe,
                     prctl(PR_GET_DUMPABLE), static_cast<unsigned long long>(core.rlim_cur),
                     static_cast<unsigned long long>(core.rlim_max));
        std::fclose(file);
    }
}

} // namespace
