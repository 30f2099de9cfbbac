/*
 * Tests the key bundle, a password-locked image of group records written by WriteKeyBundle and
 * loaded back into the shared group table by ReadKeyBundle, from a path or from the file's bytes.
 * The image is a four-byte tag, 263-byte packed records and a 32-byte SHA-256 digest. Each test
 * fills the table before reading, so the reads are observable: a successful read replaces the
 * table exactly, and every failed read, for a wrong password, a link, a bad image or an unreadable
 * file, leaves it as it was. Other tests check that no plain copy of the image or of a group ID is
 * left in any file.
 */
#include <gtest/gtest.h>

#include "core/cipher/sha256.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_target.h"
#include "core/format/lock_header.h"
#include "core/groups/group_image.h"
#include "core/keys/key_bundle.h"
#include "tests/core/keys/keys_fixture.h"
#include "tests/support/small_file_system.h"

namespace kestrum::core::test {
namespace {

std::vector<GroupRecord> Records(int count) {
    std::vector<GroupRecord> records;
    for (int i = 0; i < count; ++i) {
        records.push_back(
            RecordWithRemark(100 + i, "Group " + std::to_string(i), "remark of group " + std::to_string(i)));
    }
    // Makes the second record differ from the first in authority, password flag and dateB, so that
    // a restore has more fields to reproduce than the ID and texts.
    if (count > 1) {
        records[1].authority = kAuthorityMember;
        records[1].passwordFlag = 1;
        records[1].dateB = {2031, 12, 31};
    }
    return records;
}

void FillTable(const std::vector<GroupRecord>& records) {
    ClearGroupTable();
    for (const GroupRecord& r : records) {
        // AddGroup is asserted to append, so each record sits in the slot matching its position in
        // the vector.
        ASSERT_EQ(AddGroup(r, 0), kGroupAppended);
    }
}

// The bundle file as ReadKeyBundle's in-memory form takes it.
std::vector<std::uint8_t> BytesOf(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

class KeyBundleTest : public KeysTest {
protected:
    fs::path bundle() const { return docs / "backup.kgt"; }
    fs::path plain() const { return docs / "backup.kestrumtmp"; }

    // Locks crafted image bytes as a bundle, the way WriteKeyBundle would.
    void LockCrafted(const std::string& image, std::string_view password) {
        WriteBytes(plain(), image);
        // The assertion that follows shows that locking the plain name with kLockKeyBundle
        // produces the bundle's name.
        ASSERT_EQ(LockItem(ui, host, U(plain()), password, kLockKeyBundle), kLockItemDone);
        ASSERT_TRUE(fs::exists(bundle()));
    }
};

TEST_F(KeyBundleTest, GroupIdsNeverReachAFileInClear) {
    const std::vector<GroupRecord> records = Records(2);
    const std::string id(GroupIdText(records[1]));
    FillTable(records);
    // ClearCopiesDuring searches under the user's root for the group ID in clear while the write
    // and the read run, and an empty result means none was found.
    EXPECT_TRUE(ClearCopiesDuring(user.root(), id, [&] {
                    ASSERT_EQ(WriteKeyBundle(ui, U(bundle()), "backup pw", records), kKeyBundleWritten);
                    ClearGroupTable();
                    ASSERT_EQ(ReadKeyBundle(U(bundle()), "backup pw"), kKeyBundleLoaded);
                }).empty());
    EXPECT_EQ(GroupIdText(TheGroupTable()[1]), id);
    EXPECT_EQ(Names(docs), std::vector<std::string>{"backup.kgt"});
    // The temporary plain image is gone from docs, and the work folder is left empty as well.
    EXPECT_TRUE(Names(work()).empty());
}

TEST_F(KeyBundleTest, PlantedLinkAtThePlainNameIsLeftAlone) {
    const fs::path victim = user.home() / "victim.txt";
    WriteFile(victim, "precious");
    // A symlink planted at the name used for the temporary plain image points at a user file, and
    // the checks below show that neither the write nor the read wrote through it or removed it.
    fs::create_symlink(victim, plain());
    FillTable(Records(2));
    EXPECT_EQ(WriteKeyBundle(ui, U(bundle()), "backup pw", Records(2)), kKeyBundleWritten);
    ASSERT_EQ(ReadKeyBundle(U(bundle()), "backup pw"), kKeyBundleLoaded);
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(plain()));
}

TEST_F(KeyBundleTest, WrittenBundleRestoresTheTableExactly) {
    // A count of 0 shows that an empty table also round-trips.
    for (const int count : {0, 3}) {
        SCOPED_TRACE(count);
        const std::vector<GroupRecord> records = Records(count);
        FillTable(records);
        const GroupTable saved = TheGroupTable();
        ASSERT_EQ(WriteKeyBundle(ui, U(bundle()), "backup pw", records), kKeyBundleWritten);
        EXPECT_EQ(IsLockedFile(U(bundle())), kIsLockedFileYes);
        EXPECT_FALSE(fs::exists(plain()));

        // Overwrites the table with five records before each read, so that only a real restore can
        // make it equal the saved copy again.
        FillTable(Records(5));
        ASSERT_EQ(ReadKeyBundle(U(bundle()), "backup pw"), kKeyBundleLoaded);
        EXPECT_TRUE(TheGroupTable() == saved);
        EXPECT_EQ(CountUsedSlots(), static_cast<std::size_t>(count));
        EXPECT_FALSE(fs::exists(plain()));
        FillTable(Records(5));
        ASSERT_EQ(ReadKeyBundle(BytesOf(bundle()), "backup pw"), kKeyBundleLoaded);
        EXPECT_TRUE(TheGroupTable() == saved);
        fs::remove(bundle());
    }
    // No dialog was raised, because nothing needed confirming.
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(KeyBundleTest, ImageLayout) {
    const std::vector<GroupRecord> records = Records(2);
    const SecretBytes image = BuildKeyBundleImage(records);
    // 36 is the 4-byte tag plus the 32-byte digest. Two records at 263 bytes each bring the total
    // to 562.
    ASSERT_EQ(image.size(), 36u + 2 * 263);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 4), "Qzva");
    EXPECT_EQ(BuildKeyBundleImage({}).size(), 36u);
    // The digest covers the records laid 267 bytes apart, each followed by four zero bytes.
    std::vector<std::uint8_t> spaced(4 + 2 * 267, 0);
    std::copy(image.data(), image.data() + 4 + 263, spaced.begin());
    std::copy(image.data() + 4 + 263, image.data() + 4 + 2 * 263, spaced.begin() + 4 + 267);
    std::uint8_t digest[32];
    Sha256Digest(spaced.data(), static_cast<std::int32_t>(spaced.size()), digest);
    EXPECT_TRUE(std::equal(digest, digest + 32, image.data() + image.size() - 32));
}

TEST_F(KeyBundleTest, ALinkAtTheBundlesNameIsNotRead) {
    ASSERT_EQ(WriteKeyBundle(ui, U(bundle()), "right", Records(2)), kKeyBundleWritten);
    FillTable(Records(4));
    const GroupTable before = TheGroupTable();
    const fs::path link = bundle().parent_path() / "handed.kgt";
    fs::create_symlink(bundle(), link);
    // A symlink that points at a valid bundle, with the right password, is still refused as a
    // link.
    EXPECT_EQ(ReadKeyBundle(U(link), "right"), kKeyBundleIsLink);
    EXPECT_TRUE(TheGroupTable() == before);
}

TEST_F(KeyBundleTest, WrongPasswordLeavesTable) {
    ASSERT_EQ(WriteKeyBundle(ui, U(bundle()), "right", Records(2)), kKeyBundleWritten);
    FillTable(Records(4));
    const GroupTable before = TheGroupTable();
    EXPECT_EQ(ReadKeyBundle(U(bundle()), "wrong"), kKeyBundleNotUnlocked);
    EXPECT_TRUE(TheGroupTable() == before);
    EXPECT_FALSE(fs::exists(plain()));
    std::vector<std::uint8_t> bytes = BytesOf(bundle());
    EXPECT_EQ(ReadKeyBundle(bytes, "wrong"), kKeyBundleNotUnlocked);
    // Flipping one bit at byte 0, and then at byte 400 with byte 0 restored, makes even the right
    // password fail to unlock.
    bytes[0] ^= 1;
    EXPECT_EQ(ReadKeyBundle(bytes, "right"), kKeyBundleNotUnlocked);
    bytes[0] ^= 1;
    bytes[400] ^= 1;
    EXPECT_EQ(ReadKeyBundle(bytes, "right"), kKeyBundleNotUnlocked);
    EXPECT_TRUE(TheGroupTable() == before);
}

// A bundle on a stick that is full loads as anywhere else: nothing is written to read it, and no
// failure to write is ever taken for a wrong password.
TEST_F(KeyBundleTest, ABundleOnAFullDiskLoadsAndAWrongPasswordIsStillOne) {
    // A 64 KiB file system mounted at the stick path; the test is skipped where it cannot be
    // mounted.
    kestrum::test::SmallFileSystem stick(user.home() / "stick", 64 * 1024);
    KESTRUM_SKIP_UNLESS_MOUNTED(stick);
    const fs::path full = user.home() / "stick" / "backup.kgt";
    ASSERT_EQ(WriteKeyBundle(ui, U(full), "right", Records(2)), kKeyBundleWritten);
    // Uses up the stick's free space after the bundle is on it, so any read that needed to write
    // would fail.
    ASSERT_TRUE(stick.Fill());
    FillTable(Records(4));
    const GroupTable before = TheGroupTable();
    // On the full stick a wrong password still reports kKeyBundleNotUnlocked, not a write failure,
    // and the right one then loads both records.
    EXPECT_EQ(ReadKeyBundle(U(full), "wrong"), kKeyBundleNotUnlocked);
    EXPECT_TRUE(TheGroupTable() == before);
    EXPECT_EQ(ReadKeyBundle(U(full), "right"), kKeyBundleLoaded);
    EXPECT_EQ(CountUsedSlots(), 2u);
}

TEST_F(KeyBundleTest, UnsoundImagesLeaveTable) {
    std::string tooMany = "Qzva";
    // The tag followed by 1001 packed records and a zero digest makes an image that must be
    // rejected.
    for (int i = 0; i < 1001; ++i) {
        std::array<std::uint8_t, kPackedGroupRecordSize> packed{};
        PackGroupRecord(MakeRecord(IdFor(i)), packed);
        tooMany.append(reinterpret_cast<const char*>(packed.data()), packed.size());
    }
    tooMany.append(32, '\0');
    struct Case {
        const char* name;
        std::string image;
    };
    // The second image is 37 bytes, one more than an image with no records. The third, at 4 bytes,
    // is shorter than the 36-byte tag and digest.
    const Case cases[] = {
        {"1001 records", tooMany},
        {"one byte more than no record", std::string("Qzva") + std::string(33, '\0')},
        {"shorter than tag and digest", "Qzva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockCrafted(c.image, "pw");
        FillTable(Records(3));
        const GroupTable before = TheGroupTable();
        EXPECT_EQ(ReadKeyBundle(U(bundle()), "pw"), kKeyBundleBadImage);
        EXPECT_TRUE(TheGroupTable() == before);
        EXPECT_FALSE(fs::exists(plain()));
        EXPECT_EQ(ReadKeyBundle(BytesOf(bundle()), "pw"), kKeyBundleBadImage);
        EXPECT_TRUE(TheGroupTable() == before);
        fs::remove(bundle());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.image.data());
        // The same images are fed straight to LoadKeyBundleImage, without any locking, and are
        // rejected the same way.
        EXPECT_EQ(LoadKeyBundleImage(std::span<const std::uint8_t>(bytes, c.image.size())), kKeyBundleBadImage);
        EXPECT_TRUE(TheGroupTable() == before);
    }
}

TEST_F(KeyBundleTest, CraftedRecordsLoadWithoutGapsOrOpenTexts) {
    std::vector<GroupRecord> records = Records(2);
    // Fills the ID, name and remark fields to the end with no terminator, and places a zeroed
    // record between the two records.
    records[1].groupId.fill('x');
    records[1].name.fill('n');
    records[1].remark.fill('r');
    const std::vector<GroupRecord> withGap = {records[0], GroupRecord{}, records[1]};
    const SecretBytes image = BuildKeyBundleImage(withGap);
    LockCrafted(std::string(reinterpret_cast<const char*>(image.data()), image.size()), "pw");
    ASSERT_EQ(ReadKeyBundle(U(bundle()), "pw"), kKeyBundleLoaded);

    // The zeroed record is dropped, so the second record moves up to slot 1 with no gap. The name
    // and remark are cut to one less than their field size, while the ID keeps all kGroupIdLength
    // characters.
    ASSERT_EQ(CountUsedSlots(), 2u);
    EXPECT_EQ(TheGroupTable()[0], records[0]);
    const GroupRecord& loaded = TheGroupTable()[1];
    EXPECT_EQ(GroupIdText(loaded), std::string(kGroupIdLength, 'x'));
    EXPECT_EQ(GroupNameText(loaded), std::string(kGroupNameFieldSize - 1, 'n'));
    EXPECT_EQ(GroupRemarkText(loaded), std::string(kGroupRemarkFieldSize - 1, 'r'));
    EXPECT_EQ(TheGroupTable()[2], GroupRecord{});
}

TEST_F(KeyBundleTest, DeclinedOverwriteKeepsTheOldBundle) {
    WriteBytes(bundle(), std::string("an older bundle"));
    // The overwrite prompt is answered with IDCANCEL.
    ui.AnswerOverwrite(IDCANCEL);
    EXPECT_EQ(WriteKeyBundle(ui, U(bundle()), "pw", Records(1)), kKeyBundleOverwriteDeclined);
    EXPECT_EQ(ReadFile(bundle()), "an older bundle");
    EXPECT_FALSE(fs::exists(plain()));
    EXPECT_EQ(Names(docs).size(), 1u);
}

TEST_F(KeyBundleTest, StaleLongerPlainImageIsNotCarriedAlong) {
    // A longer stale file left at the temporary plain name must not add bytes to the new image:
    // the bundle still loads exactly one record.
    WriteBytes(plain(), std::string(5000, 'S'));
    const std::vector<GroupRecord> records = Records(1);
    ASSERT_EQ(WriteKeyBundle(ui, U(bundle()), "pw", records), kKeyBundleWritten);
    ClearGroupTable();
    ASSERT_EQ(ReadKeyBundle(U(bundle()), "pw"), kKeyBundleLoaded);
    ASSERT_EQ(CountUsedSlots(), 1u);
    EXPECT_EQ(TheGroupTable()[0], records[0]);
}

TEST_F(KeyBundleTest, NoTargetAFailedPlacementAndTheDataFolder) {
    // An empty target path is refused before anything is written.
    EXPECT_EQ(WriteKeyBundle(ui, u"", "pw", Records(1)), kKeyBundleNoTarget);
    {
        // Injects a rename fault for this block's scope, so the bundle cannot be put in place; the
        // checks after the block show that nothing is left behind.
        platform::ScopedFault noRename(platform::FaultPoint::Rename, 0);
        EXPECT_EQ(WriteKeyBundle(ui, U(bundle()), "pw", Records(1)), kKeyBundleNotWritten);
    }
    EXPECT_TRUE(Names(docs).empty());
    EXPECT_TRUE(Names(work()).empty());
    // A target inside the work folder is refused, and the work folder stays empty.
    EXPECT_EQ(WriteKeyBundle(ui, U(work() / "backup.kgt"), "pw", Records(1)), kKeyBundleNotWritten);
    EXPECT_TRUE(Names(work()).empty());
    // A missing bundle file reads as kKeyBundleUnreadable.
    EXPECT_EQ(ReadKeyBundle(U(docs / "missing.kgt"), "pw"), kKeyBundleUnreadable);
}

} // namespace
} // namespace kestrum::core::test
