// Writes the seed corpora of the fuzz entry points whose seeds come from the system's own writers:
// fuzz_seed_maker <corpus folder> [<a .tgt skin>]. Each seed is a sound input and a few damaged
// forms of it, so that the fuzzer starts deep inside every reader.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cipher/cipher_context.h"
#include "core/format/byte_order.h"
#include "core/format/list_file.h"
#include "core/format/lock_header.h"
#include "core/format/sealed_container.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "core/keys/key_bundle.h"
#include "core/keys/member_key_image.h"
#include "core/settings/ignore_list_text.h"
#include "core/skin/skin_header.h"
#include "core/skin/target_skin.h"
#include "tests/core/groups/test_records.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A seed made from a failed step would only mislead the fuzzer.
void Require(bool made, const char* what) {
    // Exits at once, so no seed is written from a failed step; seeds written before it stay on
    // disk.
    if (!made) {
        std::fprintf(stderr, "fuzz_seed_maker: %s failed\n", what);
        std::exit(1);
    }
}

// Creates the seed's folder on first use, so callers can pass a corpus subfolder that does not
// exist yet; an existing file of that name is truncated and rewritten.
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
    // The cut form keeps the first size / 2 bytes: a 37-byte seed gives an 18-byte file, and an
    // empty seed gives an empty one.
    Write(folder / (stem + "_cut.bin"), Bytes(sound.begin(), sound.begin() + static_cast<long>(sound.size() / 2)));
    Bytes flipped = sound;
    // Without this guard an empty seed would be indexed out of range; its flipped form is then an
    // empty file.
    if (!flipped.empty()) {
        // XOR with 0x5A changes four bits of the middle byte, e.g. byte 5 of a 10-byte seed.
        flipped[flipped.size() / 2] ^= 0x5A;
    }
    Write(folder / (stem + "_flipped.bin"), flipped);
}

Bytes TableImage(int groups) {
    using namespace kestrum::core;
    // Clearing before and after keeps the image to exactly the groups added here and leaves the
    // shared group table empty for the next caller.
    ClearGroupTable();
    for (int i = 0; i < groups; ++i) {
        // Groups take ids from IdFor(0) up to IdFor(groups - 1).
        Require(AddGroup(test::MakeRecord(test::IdFor(i), "seed group"), 0) == kGroupAppended, "adding a group");
    }
    const SecretBytes image = BuildGroupStoreImage();
    ClearGroupTable();
    return Bytes(image.data(), image.data() + image.size());
}

Bytes Utf16(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        // Little-endian, low byte first: u'A' (0x0041) becomes 0x41, 0x00, the order
        // fuzz_stored_extension reads back.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

Bytes MemberImage() {
    using namespace kestrum::core;
    // The two trailing arguments are left empty here, unlike the dated administrator image below.
    const auto image = BuildMemberKeyImage(test::MakeRecord(test::IdFor(4), "seed member"), kAuthorityMember, {}, {});
    return Bytes(image.begin(), image.end());
}

void KeyStoreSeeds(const fs::path& folder) {
    WriteDamagedForms(folder, "empty_table", TableImage(0));
    WriteDamagedForms(folder, "three_groups", TableImage(3));
}

void MemberKeySeeds(const fs::path& folder) {
    using namespace kestrum::core;
    WriteDamagedForms(folder, "member", MemberImage());
    // The administrator image with both dates is written only whole, with no damaged forms.
    const auto admin = BuildMemberKeyImage(test::MakeRecord(test::IdFor(5), "seed admin"), kAuthorityAdministrator,
                                           GroupDate{2030, 1, 31}, GroupDate{2031, 12, 31});
    Write(folder / "administrator_dated.bin", Bytes(admin.begin(), admin.end()));
}

// The container target takes its input both as a sealed container and as the plain image inside.
void ContainerSeeds(const fs::path& folder) {
    using namespace kestrum::core;
    const Bytes image = MemberImage();
    Write(folder / "plain_member.bin", image);
    // The eleven given characters fill the front of the 32-byte key and the rest is zero-filled.
    const std::array<std::uint8_t, 32> key{'f', 'u', 'z', 'z', '-', 'm', 'e', 'm', 'b', 'e', 'r'};
    CipherContext context;
    Bytes sealed;
    Require(SealContainerBytes(context, image, key, sealed) == kSealContainerDone, "sealing the member key");
    WriteDamagedForms(folder, "sealed_member", sealed);
}

// Plain lists to be sealed and read back, a sealed one, and the empty list, whose body has no bytes.
void ListFileSeeds(const fs::path& folder) {
    using namespace kestrum::core;
    const std::string text = "/home/user/a.txt\r\n/home/user/b folder\r\n";
    Write(folder / "plain_list.bin", Bytes(text.begin(), text.end()));
    CipherContext context;
    Bytes list;
    // A result of 0 is taken as success; the same context and output vector are used again for the
    // empty list.
    Require(EncryptListBytes(context, Bytes(text.begin(), text.end()), list) == 0, "sealing the list");
    WriteDamagedForms(folder, "sealed_list", list);
    Require(EncryptListBytes(context, {}, list) == 0, "sealing the empty list");
    Write(folder / "sealed_empty_list.bin", list);
}

// The plain header of a locked file followed by the plain body it is locked with.
void LockedFileSeeds(const fs::path& folder) {
    using namespace kestrum::core;
    LockHeader header;
    const std::string extension = ".txt";
    // Copies the four characters of ".txt" into the front of the header's extension field.
    std::copy(extension.begin(), extension.end(), header.extension.begin());
    header.times.creation = {2024, 5, 3, 14, 9, 30, 0, 0};
    header.times.lastWrite = {2025, 1, 2, 1, 23, 59, 59, 999};
    header.attributes = 0x20;
    const std::string body = "a small plain body of a locked file\n";
    // The body is 36 bytes, so the stored plain size matches what follows the header.
    header.plainSize = body.size();
    StoredLockHeader plain = ChainLockHeader(header);
    // Chaining and then unchaining gives the header in its stored layout but unchained, which is
    // the plain header the seed begins with.
    UnchainLockHeader(plain);
    Bytes seed(plain.begin(), plain.end());
    seed.insert(seed.end(), body.begin(), body.end());
    Write(folder / "plain_header_and_body.bin", seed);
    header.largeFlag = 1;
    // 1 << 40 bytes with no body behind it, so the reader meets a large-file flag and a size far
    // beyond the input.
    header.plainSize = 1ULL << 40;
    plain = ChainLockHeader(header);
    UnchainLockHeader(plain);
    Write(folder / "large_flag_and_size.bin", Bytes(plain.begin(), plain.end()));
}

void KeyBundleSeeds(const fs::path& folder) {
    using namespace kestrum::core;
    const GroupRecord records[] = {test::MakeRecord(test::IdFor(6), "seed one"),
                                   test::MakeRecord(test::IdFor(7), "two")};
    const SecretBytes image = BuildKeyBundleImage(records);
    WriteDamagedForms(folder, "two_groups", Bytes(image.data(), image.data() + image.size()));
}

void IgnoreListSeeds(const fs::path& folder) {
    // Besides two ASCII entries, one entry is non-ASCII and one is empty.
    const auto text = kestrum::core::settings::EncodeIgnoreListText({u"exe", u"bat", u"\u6587\u66f8", u""});
    WriteDamagedForms(folder, "three_entries", text);
}

void PathListSeeds(const fs::path& folder) {
    // Lines are CRLF-ended; the second is quoted because it holds a space, and the third is a
    // one-letter path.
    WriteText(folder / "ansi.txt", "/home/user/docs/report.txt\r\n\"/home/user/a folder\"\r\n/x\r\n");
    // UTF-16LE with no byte-order mark in front.
    Bytes utf16 = Utf16(u"/home/user/\u30ec\u30dd\u30fc\u30c8.txt\r\n/home/user/b.txt\r\n");
    Write(folder / "utf16.txt", utf16);
    // The last line ends without CRLF, so the reader must take the tail as a line of its own.
    WriteText(folder / "no_last_cr.txt", "/a\r\n/b");
}

void DesktopEntrySeeds(const fs::path& folder) {
    WriteText(folder / "viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\n"
                                         "Exec=\"/usr/bin/my viewer\" --open %f\nMimeType=text/plain;\n");
    // After C++ unescaping the Exec value holds escaped backslashes, an inner quote, a literal %%
    // and the %U field code.
    WriteText(folder / "escapes.desktop",
              "[Desktop Entry]\nType=Application\nExec=sh -c \"echo \\\\\"%%\\\\\" $1\" %U\n");
    // A group before [Desktop Entry] whose Exec must not be taken, then Hidden=true and three more
    // field codes.
    WriteText(folder / "hidden.desktop", "[Other]\nExec=x\n[Desktop Entry]\nHidden=true\nExec=viewer %F %i %c\n");
}

void StoredExtensionSeeds(const fs::path& folder) {
    // Beside plain and double extensions, two hold ".." or "/", so the stored-extension entry
    // point starts from text that a plain name must not carry.
    for (const auto& [name, text] : {std::pair{"txt", u".txt"},
                                     {"double", u".tar.gz"},
                                     {"dots", u"../x"},
                                     {"slash", u".a/b"},
                                     {"japanese", u".\u6587\u66f8"}}) {
        Write(folder / (std::string(name) + ".bin"), Utf16(text));
    }
}

void Put16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& bytes, std::uint32_t value) {
    // Low half first, so 0x12345678 is written as 78 56 34 12.
    Put16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// A BMP of 4 x 3 pixels, uncompressed; with 8 bits a palette of two colours comes with it.
Bytes SmallBmp(std::uint16_t bitCount) {
    // Two colours of four bytes each, so an 8-bit image has an 8-byte palette.
    const std::uint32_t palette = bitCount == 8 ? 2 * 4 : 0;
    // Rows are padded to whole 32-bit words: 24 bits gives (96 + 31) / 32 * 4 = 12 bytes, 8 bits
    // gives 4 and 32 bits gives 16.
    const std::uint32_t stride = (4 * bitCount + 31) / 32 * 4;
    // 14 bytes of file header and 40 of info header come before the palette and pixels.
    const std::uint32_t offset = 54 + palette;
    Bytes bmp{'B', 'M'};
    // The file size; for 24 bits it is 54 + 3 * 12 = 90.
    Put32(bmp, offset + 3 * stride);
    Put32(bmp, 0);
    Put32(bmp, offset);
    // Info header size 40, width 4 and a positive height of 3, so rows are stored bottom-up.
    for (const std::uint32_t field : {40u, 4u, 3u}) {
        Put32(bmp, field);
    }
    Put16(bmp, 1);
    Put16(bmp, bitCount);
    // No compression, the pixel bytes' size, 2835 pixels per metre each way, the colour count (2
    // or 0) and no important colours.
    for (const std::uint32_t field : {0u, 3 * stride, 2835u, 2835u, palette / 4, 0u}) {
        Put32(bmp, field);
    }
    for (std::uint32_t i = 0; i < palette; ++i) {
        // The first palette entry is all zero bytes and the second all 0xFF.
        bmp.push_back(static_cast<std::uint8_t>(i < 4 ? 0 : 0xFF));
    }
    for (std::uint32_t i = 0; i < 3 * stride; ++i) {
        // 8-bit pixels alternate between indexes 0 and 1; other depths get bytes of i * 37, cut to
        // eight bits.
        bmp.push_back(static_cast<std::uint8_t>(bitCount == 8 ? i & 1 : i * 37));
    }
    return bmp;
}

// A skin as the target's structured form takes it: the 16-byte plain header, then the frames.
Bytes PlainSkin(const std::vector<Bytes>& frames) {
    Bytes skin;
    Put16(skin, kestrum::core::kSkinFormatMarker);
    Put16(skin, kestrum::core::kSkinFileMarker);
    Put16(skin, static_cast<std::uint16_t>(frames.size()));
    Put16(skin, 4);
    Put16(skin, 3);
    // Only the first frame's size lies in the header, so frames must not be empty.
    Put32(skin, static_cast<std::uint32_t>(frames.front().size()));
    // Pads the 14 bytes written so far with zeros to the full header block.
    skin.resize(kestrum::core::kSkinHeaderBlock, 0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i > 0) {
            // Each later frame is led by its own 32-bit size.
            Put32(skin, static_cast<std::uint32_t>(frames[i].size()));
        }
        // Each frame is then led by the 16-bit value 100 * (i + 1): 100, then 200.
        Put16(skin, static_cast<std::uint16_t>(100 * (i + 1)));
        skin.insert(skin.end(), frames[i].begin(), frames[i].end());
    }
    return skin;
}

void SkinSeeds(const fs::path& folder, const char* skinPath) {
    const auto bmp = kestrum::core::BuiltInSkinImage();
    Write(folder / "built_in.bmp", Bytes(bmp.begin(), bmp.end()));
    Write(folder / "small_24bit.bmp", SmallBmp(24));
    WriteDamagedForms(folder, "plain_two_frames", PlainSkin({SmallBmp(24), SmallBmp(8)}));
    Write(folder / "plain_one_frame_32bit.bin", PlainSkin({SmallBmp(32)}));
    if (skinPath != nullptr) {
        std::ifstream in(skinPath, std::ios::binary);
        // A path that cannot be opened gives an empty seed and empty damaged forms.
        WriteDamagedForms(folder, "default_tgt", Bytes(std::istreambuf_iterator<char>(in), {}));
    }
}

void GidIndexSeeds(const fs::path& folder) {
    Write(folder / "three_rows.bin", Utf16(u"2,0,1,"));
    // Leading blanks, signs, a number too big for 32 bits, a letter, an empty field and a tail
    // with no closing comma.
    Write(folder / "blanks_signs_tail.bin", Utf16(u" +3,\t-1,99999999999,x,,5,7"));
}

void CommandLineSeeds(const fs::path& folder) {
    Write(folder / "lock_two_paths.bin", Utf16(u"/encrypt \"/home/user/a file.txt\" /home/user/b.txt"));
    Write(folder / "silent_add_group.bin", Utf16(u"  /addgrp /silent /tmp/key.tam\t"));
    Write(folder / "list_file_unclosed_quote.bin", Utf16(u"/decrypt /file \"/tmp/list.txt"));
    // An unknown switch, a bare "/" and a switch in capitals.
    Write(folder / "unknown_and_root.bin", Utf16(u"/nosuch / /DROP"));
}

// A type selector byte, then the stored data.
void RegistryValueSeeds(const fs::path& folder) {
    // Selector 0 is followed by UTF-16 text.
    Bytes text{0};
    const Bytes order = Utf16(u"1,0,2,");
    text.insert(text.end(), order.begin(), order.end());
    Write(folder / "string_order.bin", text);
    // Three bytes after the selector, an odd length for UTF-16.
    Write(folder / "odd_string.bin", Bytes{0, '1', 0, ','});
    Write(folder / "binary.bin", Bytes{1, 0xDE, 0xAD, 0xBE, 0xEF, 0});
    // Selector 2 with 7 as a four-byte little-endian value; the short form below gives only two of
    // those bytes.
    Write(folder / "dword.bin", Bytes{2, 7, 0, 0, 0});
    Write(folder / "short_dword.bin", Bytes{2, 7, 0});
    // Selector 7 is outside the three used by the other seeds.
    Write(folder / "unknown_type.bin", Bytes{7, '3', 0, ',', 0});
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fuzz_seed_maker <corpus folder> [<skin.tgt>]\n");
        return 2;
    }
    // Each entry point's seeds go into a subfolder of the corpus named for it.
    const fs::path corpus = argv[1];
    KeyStoreSeeds(corpus / "key_store");
    MemberKeySeeds(corpus / "member_key_content");
    KeyBundleSeeds(corpus / "key_bundle");
    ContainerSeeds(corpus / "container");
    ListFileSeeds(corpus / "list_file");
    LockedFileSeeds(corpus / "locked_file");
    GidIndexSeeds(corpus / "gid_indexes");
    CommandLineSeeds(corpus / "command_line");
    RegistryValueSeeds(corpus / "registry_values");
    IgnoreListSeeds(corpus / "ignore_list");
    PathListSeeds(corpus / "path_list");
    DesktopEntrySeeds(corpus / "desktop_entry");
    StoredExtensionSeeds(corpus / "stored_extension");
    // The real skin is optional; without it only the built-in and generated skins are written.
    SkinSeeds(corpus / "skin", argc == 3 ? argv[2] : nullptr);
    return 0;
}
