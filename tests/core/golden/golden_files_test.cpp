// Files written by an earlier build and checked in under tests/data/golden must still open to what
// they were made from. Every other test takes its expected bytes from the same constants as the
// code, so a changed start byte, whitening word, built-in passphrase, store-key constant or tag
// would keep them green while every stored file of every user became unreadable.
//
// KESTRUM_GOLDEN_WRITE=<folder> makes the files anew into that folder instead of checking them.
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "core/archive/folder_archiver.h"
#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/cipher_context.h"
#include "core/cipher/key_text.h"
#include "core/format/list_file.h"
#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/format/password_blob.h"
#include "core/format/sealed_container.h"
#include "core/format/selected_group_blob.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "core/groups/store_key.h"
#include "platform/file.h"
#include "platform/text.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fresh_user.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The group key text used to lock and unlock the locked golden files. Changing it or kPlainText
// means the golden files must be written anew.
constexpr char kGroupKeyText[] = "GoldenGroupKey0123456789abcdefghijklmnopqr";
constexpr char kPlainText[] = "A locked file made once and kept: its bytes must never change.\n";
// The SID and the login password feed the store-key derivation for kestrum.gid.
constexpr char16_t kSid[] = u"S-1-5-21-1111111111-2222222222-3333333333-1000";
constexpr char16_t kLoginPassword[] = u"golden login";
// Copied without its terminator into a zero-padded 32-byte member key.
constexpr char kMemberPassword[] = "golden member";
// 2020-09-13 12:26:40.250 local, a Sunday.
constexpr platform::SystemTime kWritten{2020, 9, 0, 13, 12, 26, 40, 250};
// The header's creation time; kWritten fills both of the other header times.
constexpr platform::SystemTime kCreated{2019, 1, 2, 1, 8, 0, 0, 0};

// Yields empty bytes when the file cannot be opened, which the checks then report as a mismatch.
Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// True when needle occurs anywhere in haystack as a run of bytes.
bool Contains(const Bytes& haystack, std::string_view needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::u16string U(const fs::path& path) {
    return platform::FromUtf8(path.string());
}

class GoldenFilesTest : public FreshUserTest {
protected:
    void SetUp() override {
        // When the variable is set, golden files are written into the named folder and not
        // checked. When it is unset, they are read from KESTRUM_GOLDEN_DIR, which is fixed at
        // build time.
        const char* target = std::getenv("KESTRUM_GOLDEN_WRITE");
        writing = target != nullptr;
        golden = writing ? fs::path(target) : fs::path(KESTRUM_GOLDEN_DIR);
        // Work files go under the fresh user's root, so golden is only read in checking mode.
        scratch = user.root() / "scratch";
        fs::create_directories(scratch);
    }

    // Turns the built-in passphrase into a 32-byte key and builds both key schedules in the shared
    // context, for the blobs that are stored under it.
    void UseBuiltInKey() {
        std::uint8_t key[32] = {};
        core::KeyFromText(key, core::BuiltInPassphrase());
        core::MakeEncryptKeySchedule(key, context.encryptSchedule);
        core::MakeDecryptKeySchedule(key, context.decryptSchedule);
    }

    // Uses a key made elsewhere, such as the derived store key, for both schedules.
    void UseKey(std::span<const std::uint8_t, 32> key) {
        core::MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
        core::MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    }

    // Locks `plain` with the golden times into golden/<name>.
    void LockGolden(const fs::path& plain, const char* name) {
        // The creation time comes first, then the written time twice; UnlockGolden expects these
        // back from the header.
        const core::HeaderTimes times{kCreated, kWritten, kWritten};
        ASSERT_EQ(core::LockPlainFile(context, times, 0x20, U(plain), U(golden / name), kGroupKeyText), 0);
    }

    // Unlocks golden/<name> and checks its header's times.
    Bytes UnlockGolden(const char* name) {
        const fs::path out = scratch / "unlocked";
        // A result of 0 is taken as success here and in the other core calls. On failure the
        // output may be missing, and Read then returns empty bytes.
        EXPECT_EQ(core::UnlockToPlainFile(context, U(golden / name), U(out), kGroupKeyText, true), 0);
        core::HeaderTimes times;
        std::uint32_t attributes = 0;
        std::uint32_t large = 0;
        std::uint64_t size = 0;
        platform::File file;
        EXPECT_EQ(file.Open(U(golden / name), "rb"), platform::FileResult::Ok);
        // The header is read a second time on its own, so that its stored times are pinned as well
        // as the content.
        EXPECT_EQ(core::ReadLockHeader(times, attributes, large, size, std::move(file)), core::kReadLockHeaderDone);
        EXPECT_EQ(times, (core::HeaderTimes{kCreated, kWritten, kWritten}));
        return Read(out);
    }

    bool writing = false;
    fs::path golden;
    fs::path scratch;
    core::CipherContext context;
};

TEST_F(GoldenFilesTest, LockedFileOpensWithItsGroupKey) {
    // In writing mode each test makes its golden file and returns before any check.
    if (writing) {
        Write(scratch / "report.txt", BytesOf(kPlainText));
        LockGolden(scratch / "report.txt", "report_txt.kvt");
        return;
    }
    EXPECT_EQ(UnlockGolden("report_txt.kvt"), BytesOf(kPlainText));
}

TEST_F(GoldenFilesTest, LockedFolderOpensToItsTree) {
    if (writing) {
        fs::create_directories(scratch / "album" / "deep");
        Write(scratch / "album" / "a.txt", BytesOf("alpha"));
        Write(scratch / "album" / "deep" / "b.txt", BytesOf("beta"));
        core::FolderArchiver archiver;
        // The folder is zipped first and the zip is locked. Checking runs the same path backwards:
        // unlock, write the zip, unzip, and compare each file.
        ASSERT_EQ(archiver.ZipFolder(U(scratch / "album"), U(scratch / "album.zip")), 0);
        LockGolden(scratch / "album.zip", "album.kvc");
        return;
    }
    Write(scratch / "album.zip", UnlockGolden("album.kvc"));
    core::FolderArchiver archiver;
    ASSERT_EQ(archiver.UnzipFolder(U(scratch / "album.zip"), U(scratch / "album")), 0);
    EXPECT_EQ(Read(scratch / "album" / "a.txt"), BytesOf("alpha"));
    EXPECT_EQ(Read(scratch / "album" / "deep" / "b.txt"), BytesOf("beta"));
}

TEST_F(GoldenFilesTest, ListFileOpensUnderTheBuiltInPassphrase) {
    // CRLF-separated lines. The test sets no key on the context for the list file.
    const Bytes plain = BytesOf("exe\r\nbat\r\ncom\r\n");
    if (writing) {
        Write(scratch / "list.txt", plain);
        ASSERT_EQ(core::EncryptListFile(context, U(scratch / "list.txt"), U(golden / "ignorelst.gid")), 0);
        return;
    }
    ASSERT_EQ(core::DecryptListFile(context, U(golden / "ignorelst.gid"), U(scratch / "list.txt")), 0);
    EXPECT_EQ(Read(scratch / "list.txt"), plain);
}

TEST_F(GoldenFilesTest, PasswordBlobOpensToItsPassword) {
    UseBuiltInKey();
    if (writing) {
        core::SpreadBuffer spread{};
        // The password is spread into a fixed buffer before it is encrypted.
        ASSERT_EQ(core::SpreadPassword(u"golden password", spread), core::kSpreadPasswordDone);
        core::PasswordBlob blob{};
        ASSERT_EQ(core::EncryptPasswordBlob(context, spread, blob), core::kPasswordBlobDone);
        Write(golden / "password.blob", Bytes(blob.begin(), blob.end()));
        return;
    }
    const Bytes stored = Read(golden / "password.blob");
    // The size must match before the fixed-extent span below is made over the vector.
    ASSERT_EQ(stored.size(), core::kPasswordBlobBytes);
    // One zeroed byte beyond the spread size, as in the password array below, which thereby stays
    // NUL-terminated for EXPECT_STREQ.
    std::array<std::uint8_t, core::kSpreadBufferBytes + 1> spread{};
    ASSERT_EQ(
        core::DecryptPasswordBlob(context, std::span<const std::uint8_t, core::kPasswordBlobBytes>(stored), spread),
        core::kPasswordBlobDone);
    std::array<char, core::kSpreadPasswordField + 1> password{};
    // 15 is the length of "golden password".
    EXPECT_EQ(core::UnspreadPassword(spread, password), 15u);
    EXPECT_STREQ(password.data(), "golden password");
}

TEST_F(GoldenFilesTest, SelectedGroupBlobOpensToItsSpread) {
    UseBuiltInKey();
    std::array<std::uint8_t, core::kSelectedGroupSpreadBytes> spread{};
    for (std::size_t i = 0; i < spread.size(); ++i) {
        // i * 7 + 3 wraps modulo 256 in the byte cast, giving a fixed pattern that the blob must
        // return byte for byte.
        spread[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    if (writing) {
        core::SelectedGroupBlob blob{};
        ASSERT_EQ(core::EncryptSelectedGroup(context, spread, blob), core::kSelectedGroupBlobDone);
        Write(golden / "selected_group.blob", Bytes(blob.begin(), blob.end()));
        return;
    }
    const Bytes stored = Read(golden / "selected_group.blob");
    ASSERT_EQ(stored.size(), core::kSelectedGroupBlobBytes);
    std::array<std::uint8_t, core::kSelectedGroupSpreadBytes + 1> opened{};
    ASSERT_EQ(core::DecryptSelectedGroup(context, std::span<const std::uint8_t, core::kSelectedGroupBlobBytes>(stored),
                                         opened),
              core::kSelectedGroupBlobDone);
    // Only the spread's own length is compared, leaving out the extra byte of opened.
    EXPECT_TRUE(std::equal(spread.begin(), spread.end(), opened.begin()));
}

TEST_F(GoldenFilesTest, KeyStoreOpensForItsAccountAndPassword) {
    std::array<std::uint8_t, core::kStoreKeyBytes> key{};
    // The store key comes from the SID, the login password and the store-key constant, so changing
    // any of them changes the key and the stored file no longer opens.
    ASSERT_EQ(core::DeriveStoreKeyFrom(kSid, kLoginPassword, core::StoreKeyConstant(), key), core::kStoreKeyMade);
    UseKey(key);
    const std::string id = core::test::IdFor(7);
    if (writing) {
        // The group table is global, so it is cleared before the image is built and again
        // afterwards, leaving no group behind for other tests.
        core::ClearGroupTable();
        ASSERT_EQ(core::AddGroup(core::test::MakeRecord(id, "golden family"), 0), core::kGroupAppended);
        const core::SecretBytes image = core::BuildGroupStoreImage();
        std::vector<std::uint8_t> store;
        ASSERT_EQ(core::EncryptStoreBytes(context, image.span(), store), 0);
        Write(golden / "kestrum.gid", store);
        core::ClearGroupTable();
        return;
    }
    const Bytes store = Read(golden / "kestrum.gid");
    // PlainBytesRoom gives the room to decrypt into; kept tells how much of it is plain, and the
    // rest is cut off.
    Bytes plain(core::PlainBytesRoom(store.size()));
    std::size_t kept = 0;
    ASSERT_EQ(core::DecryptStoreBytes(context, store, plain, kept), 0);
    plain.resize(kept);
    // The decrypted image must contain the tag before it is loaded.
    ASSERT_TRUE(Contains(plain, "Qzvs"));
    core::ClearGroupTable();
    ASSERT_EQ(core::LoadGroupImage(plain), core::kImageLoaded);
    // The table must hold exactly the one group written, with its id and name.
    ASSERT_EQ(core::CountUsedSlots(), 1u);
    EXPECT_EQ(core::GroupIdText(core::TheGroupTable()[0]), id);
    EXPECT_STREQ(reinterpret_cast<const char*>(core::TheGroupTable()[0].name.data()), "golden family");
    core::ClearGroupTable();
}

TEST_F(GoldenFilesTest, MemberKeyOpensWithItsMemberPassword) {
    std::array<std::uint8_t, 32> key{};
    // sizeof counts the terminator, so subtracting one copies only the text, and the rest of the
    // key stays zero.
    std::memcpy(key.data(), kMemberPassword, sizeof kMemberPassword - 1);
    // The plain is a fixed text followed by the id of record 9.
    const Bytes plain = BytesOf(std::string("Qzva member key image of ") + core::test::IdFor(9));
    if (writing) {
        Write(scratch / "member.tmp", plain);
        ASSERT_EQ(core::SealContainer(context, U(scratch / "member.tmp"), U(golden / "member.tam"), key), 0);
        return;
    }
    // OpenContainer writes the plain to scratch/member.tmp, which is compared with what was
    // sealed.
    ASSERT_EQ(core::OpenContainer(context, U(golden / "member.tam"), U(scratch / "member.tmp"), key), 0);
    EXPECT_EQ(Read(scratch / "member.tmp"), plain);
}

} // namespace
} // namespace kestrum::test
