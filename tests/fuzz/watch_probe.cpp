// A stand-in fuzz target for the box's own test: each input is the name of a file that it writes.
#include <cstdint>
#include <fstream>
#include <string>

extern "C" int KestrumFuzzTarget(const std::uint8_t* data, std::size_t size) {
    std::ofstream(std::string(reinterpret_cast<const char*>(data), size)) << "x";
    return 0;
}
