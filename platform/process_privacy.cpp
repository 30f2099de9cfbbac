#include "platform/process_privacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kestrum::platform {

void MakeProcessUndumpable() {
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Also for the children it starts before they make themselves undumpable: the limit is inherited.
    const rlimit none{0, 0};
    (void)setrlimit(RLIMIT_CORE, &none);
}

} // namespace kestrum::platform
