#include "platform/secure_random.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace kestrum::platform {

namespace {

// Kernels before getrandom: the same pool through the device.
bool FillFromDevice(unsigned char* bytes, std::size_t n) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    while (n > 0) {
        const ssize_t got = read(fd, bytes, n);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            close(fd);
            return false;
        }
        bytes += got;
        n -= static_cast<std::size_t>(got);
    }
    close(fd);
    return true;
}

} // namespace

bool FillSecureRandom(void* bytes, std::size_t n) {
    auto* out = static_cast<unsigned char*>(bytes);
    while (n > 0) {
        const ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno == ENOSYS && FillFromDevice(out, n);
        }
        // Large requests may come back short; go on for the rest.
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::uint32_t SecureRandomBelow(std::uint32_t n) {
    if (n <= 1) {
        return 0;
    }
    // Values below 2^32 mod n would be drawn once more often than the others; they are drawn again.
    const std::uint32_t rejectBelow = static_cast<std::uint32_t>(-n) % n;
    while (true) {
        std::uint32_t value = 0;
        if (!FillSecureRandom(&value, sizeof value)) {
            std::fputs("kestrum: the kernel gives no random bytes\n", stderr);
            std::abort();
        }
        if (value >= rejectBelow) {
            return value % n;
        }
    }
}

} // namespace kestrum::platform
