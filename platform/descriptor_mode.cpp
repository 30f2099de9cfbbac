/*
 * Sets permission bits with fchmod and falls back to the descriptor's /proc entry only when fchmod
 * reports EBADF.
 */
#include "platform/descriptor_mode.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace kestrum::platform {

bool SetDescriptorMode(int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0) {
        return true;
    }
    return errno == EBADF && ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode) == 0;
}

} // namespace kestrum::platform
