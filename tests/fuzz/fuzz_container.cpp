// Fuzz entry point: any bytes as a sealed container, opened with the key that made the corpus files.
#include <array>
#include <cstdint>

#include "core/format/sealed_container.h"
#include "tests/core/format/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const auto& scratch = kestrum::test::FuzzScratch::Get();
    const std::u16string container = scratch.Write("input.tam", data, size);
    std::array<std::uint8_t, 32> key{'f', 'u', 'z', 'z', '-', 'm', 'e', 'm', 'b', 'e', 'r'};
    CipherContext context;
    IsContainer(container);
    OpenContainer(context, container, scratch.PathOf("output"), key);
    scratch.Clear();
    return 0;
}
