// Reading an installer manifest of n listed files: the time must grow in proportion to n (an 800 KB
// manifest once took close to a minute).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "update/common/ini_document.h"

namespace {

using kestrum::update::IniDocument;

std::string Manifest(std::int64_t files) {
    std::string text = "[Product]\nName=Kestrum 730\nVersion=1.0\n[Files]\n";
    for (std::int64_t i = 1; i <= files; ++i) {
        text += std::to_string(i) + "=file lib/some/folder/deliverable-" + std::to_string(i) + ".so\n";
    }
    return text;
}

void BM_ReadManifest(benchmark::State& state) {
    const std::string text = Manifest(state.range(0));
    for (auto _ : state) {
        const IniDocument ini = IniDocument::Parse(text);
        benchmark::DoNotOptimize(ini.GetList(u"Files"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadManifest)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

} // namespace
