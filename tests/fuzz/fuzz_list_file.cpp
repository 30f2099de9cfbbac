// Fuzz entry point: any bytes as an encrypted list file, read by the list reader and, under the same
// key, by the key-store body reader.
#include <cstdint>

#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/key_text.h"
#include "core/format/list_file.h"
#include "tests/core/format/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    using kestrum::platform::File;
    const auto& scratch = kestrum::test::FuzzScratch::Get();
    const std::u16string list = scratch.Write("input.gid", data, size);
    CipherContext context;
    DecryptListFile(context, list, scratch.PathOf("output"));

    std::uint8_t key[32] = {};
    KeyFromText(key, BuiltInPassphrase());
    MakeDecryptKeySchedule(key, context.decryptSchedule);
    File store;
    File plain;
    if (store.Open(list, "rb") == kestrum::platform::FileResult::Ok &&
        plain.Open(scratch.PathOf("store.img"), "wb") == kestrum::platform::FileResult::Ok) {
        DecryptStoreBody(context, std::move(store), std::move(plain));
    }
    scratch.Clear();
    return 0;
}
