// Writes the seed corpora of the fuzz entry points whose seeds come from the system's own writers:
// fuzz_seed_maker <corpus folder> [<a .tgt skin>]. Each seed is a sound input and a few damaged
// forms of it, so that the fuzzer starts deep inside every reader.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cipher/cipher_context.h"
#include "core/format/list_file.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "core/keys/key_bundle.h"
#include "core/keys/member_key_image.h"
#include "core/settings/ignore_list_text.h"
#include "core/skin/target_skin.h"
#include "tests/core/groups/test_records.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    Write(path, Bytes(text.begin(), text.end()));
}

// The sound seed, cut at its middle, and with one byte flipped in the middle.
void WriteDamagedForms(const fs::path& folder, const std::string& stem, const Bytes& sound) {
    Write(folder / (stem + ".bin"), sound);
    Write(folder / (stem + "_cut.bin"), Bytes(sound.begin(), sound.begin() + static_cast<long>(sound.size() / 2)));
    Bytes flipped = sound;
    if (!flipped.empty()) {
        flipped[flipped.size() / 2] ^= 0x5A;
    }
    Write(folder / (stem + "_flipped.bin"), flipped);
}

Bytes TableImage(int groups) {
    using namespace kestrum::core;
    ClearGroupTable();
    for (int i = 0; i < groups; ++i) {
        AddGroup(test::MakeRecord(test::IdFor(i), "seed group"), 0);
    }
    const SecretBytes image = BuildGroupStoreImage();
    ClearGroupTable();
    return Bytes(image.data(), image.data() + image.size());
}

Bytes Utf16(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

void KeyStoreSeeds(const fs::path& folder) {
    WriteDamagedForms(folder, "empty_table", TableImage(0));
    WriteDamagedForms(folder, "three_groups", TableImage(3));
}

void MemberKeySeeds(const fs::path& folder) {
    using namespace kestrum::core;
    const auto image = BuildMemberKeyImage(test::MakeRecord(test::IdFor(4), "seed member"), kAuthorityMember, {}, {});
    WriteDamagedForms(folder, "member", Bytes(image.begin(), image.end()));
    const auto admin = BuildMemberKeyImage(test::MakeRecord(test::IdFor(5), "seed admin"), kAuthorityAdministrator,
                                           GroupDate{2030, 1, 31}, GroupDate{2031, 12, 31});
    Write(folder / "administrator_dated.bin", Bytes(admin.begin(), admin.end()));
}

void KeyBundleSeeds(const fs::path& folder) {
    using namespace kestrum::core;
    const GroupRecord records[] = {test::MakeRecord(test::IdFor(6), "seed one"),
                                   test::MakeRecord(test::IdFor(7), "two")};
    const SecretBytes image = BuildKeyBundleImage(records);
    WriteDamagedForms(folder, "two_groups", Bytes(image.data(), image.data() + image.size()));
}

void IgnoreListSeeds(const fs::path& folder) {
    const auto text = kestrum::core::settings::EncodeIgnoreListText({u"exe", u"bat", u"\u6587\u66f8", u""});
    WriteDamagedForms(folder, "three_entries", text);
}

void PathListSeeds(const fs::path& folder) {
    WriteText(folder / "ansi.txt", "/home/user/docs/report.txt\r\n\"/home/user/a folder\"\r\n/x\r\n");
    Bytes utf16 = Utf16(u"/home/user/\u30ec\u30dd\u30fc\u30c8.txt\r\n/home/user/b.txt\r\n");
    Write(folder / "utf16.txt", utf16);
    WriteText(folder / "no_last_cr.txt", "/a\r\n/b");
}

void DesktopEntrySeeds(const fs::path& folder) {
    WriteText(folder / "viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\n"
                                         "Exec=\"/usr/bin/my viewer\" --open %f\nMimeType=text/plain;\n");
    WriteText(folder / "escapes.desktop",
              "[Desktop Entry]\nType=Application\nExec=sh -c \"echo \\\\\"%%\\\\\" $1\" %U\n");
    WriteText(folder / "hidden.desktop", "[Other]\nExec=x\n[Desktop Entry]\nHidden=true\nExec=viewer %F %i %c\n");
}

void StoredExtensionSeeds(const fs::path& folder) {
    for (const auto& [name, text] : {std::pair{"txt", u".txt"},
                                     {"double", u".tar.gz"},
                                     {"dots", u"../x"},
                                     {"slash", u".a/b"},
                                     {"japanese", u".\u6587\u66f8"}}) {
        Write(folder / (std::string(name) + ".bin"), Utf16(text));
    }
}

void SkinSeeds(const fs::path& folder, const char* skinPath) {
    const auto bmp = kestrum::core::BuiltInSkinImage();
    Write(folder / "built_in.bmp", Bytes(bmp.begin(), bmp.end()));
    if (skinPath != nullptr) {
        std::ifstream in(skinPath, std::ios::binary);
        WriteDamagedForms(folder, "default_tgt", Bytes(std::istreambuf_iterator<char>(in), {}));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fuzz_seed_maker <corpus folder> [<skin.tgt>]\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    KeyStoreSeeds(corpus / "key_store");
    MemberKeySeeds(corpus / "member_key_content");
    KeyBundleSeeds(corpus / "key_bundle");
    IgnoreListSeeds(corpus / "ignore_list");
    PathListSeeds(corpus / "path_list");
    DesktopEntrySeeds(corpus / "desktop_entry");
    StoredExtensionSeeds(corpus / "stored_extension");
    SkinSeeds(corpus / "skin", argc == 3 ? argv[2] : nullptr);
    return 0;
}
