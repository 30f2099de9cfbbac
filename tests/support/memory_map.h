// What the kernel says of this process's memory at an address: the VmFlags of its mapping in /proc/self/smaps
// ("dd": left out of core dumps, "lo": locked in RAM).
#pragma once

#include <set>
#include <string>

namespace kestrum::test {

// Empty when no mapping holds the address.
std::set<std::string> MappingFlags(const void* address);

} // namespace kestrum::test
