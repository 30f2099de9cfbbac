// Changing the permission bits of the item a descriptor holds, whatever the descriptor was opened for.
#pragma once

#include <sys/types.h>

namespace kestrum::platform {

// Sets the item's permission bits; a descriptor opened only to name the item (O_PATH), which takes no
// fchmod, reaches it through its /proc entry, which leads to the item itself and never to a name.
// errno tells why on false.
[[nodiscard]] bool SetDescriptorMode(int fd, mode_t mode);

} // namespace kestrum::platform
