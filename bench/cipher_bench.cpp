// Throughput of AES-256-CBC (one block per call, as the small formats chain it, and whole buffers
// on the table and the hardware path) and SHA-256. The first line says which AES path this
// machine takes.
#include "core/cipher/aes.h"
#include "core/cipher/aes_cbc.h"
#include "core/cipher/sha256.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace kestrum::core;

std::vector<std::uint8_t> MakeBuffer(std::int64_t size) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(i * 167 + 13);
    }
    return buffer;
}

const std::uint8_t kKey[kAesKeyBytes] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                                         0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                                         0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};

void BM_Aes256CbcEncrypt(benchmark::State& state) {
    auto buffer = MakeBuffer(state.range(0));
    AesEncryptSchedule schedule;
    MakeEncryptKeySchedule(kKey, schedule);
    alignas(16) std::uint8_t chain[kAesBlockBytes] = {};
    for (auto _ : state) {
        for (std::size_t at = 0; at < buffer.size(); at += kAesBlockBytes) {
            // The schedule was made above, and a made schedule always encrypts.
            (void)EncryptBlockCbc(buffer.data() + at, buffer.data() + at, chain, schedule);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Aes256CbcDecrypt(benchmark::State& state) {
    auto buffer = MakeBuffer(state.range(0));
    AesDecryptSchedule schedule;
    MakeDecryptKeySchedule(kKey, schedule);
    alignas(16) std::uint8_t chain[kAesBlockBytes] = {};
    for (auto _ : state) {
        for (std::size_t at = 0; at < buffer.size(); at += kAesBlockBytes) {
            // The schedule was made above, and a made schedule always decrypts.
            (void)DecryptBlockCbc(buffer.data() + at, buffer.data() + at, chain, schedule);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// range(1): 0 the table path, 1 AES-NI.
void BM_Aes256CbcBuffer(benchmark::State& state, bool decrypt) {
    const AesPath path = state.range(1) == 0 ? AesPath::Table : AesPath::AesNi;
    if (!IsAesPathAvailable(path)) {
        state.SkipWithError("this CPU has no AES instructions");
        return;
    }
    auto buffer = MakeBuffer(state.range(0));
    AesEncryptSchedule encrypt;
    AesDecryptSchedule decryptSchedule;
    MakeEncryptKeySchedule(kKey, encrypt);
    MakeDecryptKeySchedule(kKey, decryptSchedule);
    alignas(16) std::uint8_t chain[kAesBlockBytes] = {};
    const std::size_t blocks = buffer.size() / kAesBlockBytes;
    for (auto _ : state) {
        // The schedules were made above, and made schedules always work.
        if (decrypt) {
            (void)DecryptCbcBlocksOn(path, buffer.data(), buffer.data(), blocks, chain, decryptSchedule);
        } else {
            (void)EncryptCbcBlocksOn(path, buffer.data(), buffer.data(), blocks, chain, encrypt);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(AesPathName(path));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Sha256(benchmark::State& state) {
    const auto buffer = MakeBuffer(state.range(0));
    std::uint8_t digest[kSha256DigestBytes];
    for (auto _ : state) {
        Sha256Digest(buffer.data(), static_cast<std::int32_t>(buffer.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kOneMiB = 1 << 20;
constexpr std::int64_t kSixtyFourMiB = 64 << 20;

BENCHMARK(BM_Aes256CbcEncrypt)->Arg(kOneMiB)->Arg(kSixtyFourMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aes256CbcDecrypt)->Arg(kOneMiB)->Arg(kSixtyFourMiB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Aes256CbcBuffer, encrypt, false)->ArgsProduct({{kOneMiB}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Aes256CbcBuffer, decrypt, true)->ArgsProduct({{kOneMiB}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->Arg(kOneMiB)->Arg(kSixtyFourMiB)->Unit(benchmark::kMillisecond);

// Says which path the file formats take here before the timings.
const bool kPathTold = [] {
    benchmark::AddCustomContext("aes_path", AesPathName(ActiveAesPath()));
    return true;
}();

} // namespace
