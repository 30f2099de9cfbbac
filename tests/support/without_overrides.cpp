/*
 * Only for root, switches the calling thread's file-system gid and then uid to 65534, and switches
 * them back to 0 in reverse order when the scope ends.
 */
#include "tests/support/without_overrides.h"

#include <sys/fsuid.h>
#include <unistd.h>

namespace kestrum::test {

namespace {

constexpr unsigned kNobody = 65534;

} // namespace

WithoutOverrides::WithoutOverrides() {
    if (::geteuid() == 0) {
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        changed_ = true;
    }
}

WithoutOverrides::~WithoutOverrides() {
    if (changed_) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
}

} // namespace kestrum::test
