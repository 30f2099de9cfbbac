/*
 * Scans /proc/self/smaps line by line. A line that parses as a hex start-end range begins a
 * mapping and records whether the address lies in it. The first VmFlags line met while inside that
 * mapping gives its flags as a set.
 */
#include "tests/support/memory_map.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace kestrum::test {

std::set<std::string> MappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            // The end is exclusive: a range 1000-2000 holds 0x1fff but not 0x2000.
            inside = start <= at && at < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            std::istringstream words(line.substr(8));
            std::set<std::string> flags;
            for (std::string flag; words >> flag;) {
                flags.insert(flag);
            }
            return flags;
        }
    }
    return {};
}

} // namespace kestrum::test
