/*
 * Runs the encrypted group store end to end in a fresh user home. A run clears the table and
 * session, decrypts the store to an image held in memory, loads it into the table, drops the plain
 * image and later saves back. Helpers build images as a tag, packed records and a zero digest
 * field, and write them in the current form under the derived key or any given key, or in the
 * legacy list-file form. The tests cover empty, full and legacy stores, refusal to overwrite a
 * store the run could not read or never loaded, the spare copy, wrong sizes, injected write,
 * rename, copy and sync faults, and the wipe.
 */
#include "core/groups/group_store.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cipher/cipher_context.h"
#include "core/format/list_file.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "core/groups/store_key.h"
#include "core/login/login_password.h"
#include "platform/code_page.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/user_identity.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fresh_user.h"
#include "tests/support/sync_recorder.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty vector, because the stream yields nothing.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    // trunc makes a shorter cut replace the whole earlier file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An image as a store of any form would hold it: tag, packed records, a zero digest field.
Bytes MakeImage(const char (&tag)[4], const std::vector<GroupRecord>& records) {
    Bytes image(tag, tag + 4);
    for (const auto& r : records) {
        std::array<std::uint8_t, kPackedGroupRecordSize> packed{};
        PackGroupRecord(r, packed);
        image.insert(image.end(), packed.begin(), packed.end());
    }
    // The digest field stays zero; the loads below still expect such images to be accepted.
    image.resize(image.size() + kImageDigestSize, 0);
    return image;
}

// The records differ in ID, name, day, remark letter, authority and password flag, so a mixed-up
// or reordered record fails the comparison after a reload. The day cycles from 1 to 28, so every
// date is valid.
std::vector<GroupRecord> SampleRecords(int count) {
    std::vector<GroupRecord> records;
    for (int i = 0; i < count; ++i) {
        GroupRecord r = test::MakeRecord(test::IdFor(i), "group " + std::to_string(i));
        r.dateA = {2030, 1, static_cast<std::uint16_t>(1 + i % 28)};
        r.remark[0] = static_cast<char>('a' + i % 26);
        r.authority = i % 2 ? kAuthorityMember : kAuthorityAdministrator;
        r.passwordFlag = i % 2;
        records.push_back(r);
    }
    return records;
}

// Copies only the first CountUsedSlots records, so comparisons ignore the empty slots.
std::vector<GroupRecord> TableRecords() {
    return std::vector<GroupRecord>(TheGroupTable().begin(),
                                    TheGroupTable().begin() + static_cast<std::ptrdiff_t>(CountUsedSlots()));
}

// An ASSERT here returns from this helper only, and the calling test goes on.
void FillTable(const std::vector<GroupRecord>& records) {
    for (const auto& r : records) {
        ASSERT_EQ(TryAddGroup(r), kGroupAppended);
    }
}

class GroupStoreTest : public kestrum::test::FreshUserTest {
protected:
    void SetUp() override {
        // The store key depends on the user SID, this password and StoreKeyConstant, as
        // DeriveStoreKeyFrom below shows, so a store can be written and read only after this step.
        NewRun();
        ASSERT_EQ(WriteLoginPassword(u"Login-1"), kPasswordWritten);
    }
    void TearDown() override {
        // Disarmed so that no injected fault carries over into the next test.
        platform::DisarmAllFaults();
        NewRun();
    }

    // What a new process starts with.
    static void NewRun() {
        ClearGroupTable();
        // Forgets what this run learned about the store, so a later save is judged as it would be
        // in a new process.
        ResetGroupStoreSession();
    }

    // Start-up and gate of a run: decrypt, load, drop the plain image.
    static int LoadRun(int* result = nullptr) {
        // The state is one of kStoreCurrent, kStoreLegacyReady, kStoreMissing or kStoreUnreadable,
        // and result gets the code returned. Loading and dropping the plain image happen even when
        // decryption fails, as they do at start-up.
        NewRun();
        // Starts at -1 so that a state that is never written stands out.
        int state = -1;
        const int r = DecryptGroupStore(state);
        if (result) {
            *result = r;
        }
        LoadGroupStore();
        DeletePlainGroupStore();
        return state;
    }

    // The store sits under the user's data home, which OverlongDataFolderIsRefused moves through
    // XDG_DATA_HOME.
    fs::path Folder() const { return user.dataHome() / "Kestrum"; }
    fs::path Store() const { return Folder() / "kestrum.gid"; }
    fs::path Backup() const { return Folder() / "kestrum.gid~"; }

    // Names in the data folder other than the store and its spare: work files left behind.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        if (fs::exists(Folder())) {
            for (const auto& e : fs::directory_iterator(Folder())) {
                const std::string name = e.path().filename().string();
                if (name != "kestrum.gid" && name != "kestrum.gid~") {
                    names.push_back(name);
                }
            }
        }
        return names;
    }

    // Writes kestrum.gid in the current form from any image, under any key.
    void WriteCurrentStore(const Bytes& image, std::span<const std::uint8_t, kStoreKeyBytes> key) {
        fs::create_directories(Folder());
        // The plain image goes to the temp folder, not the data folder, so Leftovers never sees
        // it.
        const fs::path plainPath = user.tmpDir() / "plain";
        WriteBytes(plainPath, image);
        CipherContext context;
        // Only the encryption schedule is built from the key. Both files are then moved into
        // EncryptStoreBody, which writes the whole store.
        MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
        platform::File plain;
        platform::File target;
        ASSERT_EQ(plain.Open(platform::FromUtf8(plainPath.string()), "rb"), platform::FileResult::Ok);
        ASSERT_EQ(target.Open(platform::FromUtf8(Store().string()), "wb"), platform::FileResult::Ok);
        ASSERT_EQ(EncryptStoreBody(context, std::move(plain), std::move(target)), kStoreBodyDone);
    }

    // Uses the key the run itself derives from the current SID and password, so the result loads
    // as this user's store.
    void WriteCurrentStore(const Bytes& image) {
        std::array<std::uint8_t, kStoreKeyBytes> key{};
        ASSERT_EQ(DeriveStoreKey(key), kStoreKeyMade);
        WriteCurrentStore(image, key);
    }

    // The legacy form goes through EncryptListFile with a default CipherContext and no store key,
    // and loading it reports kStoreLegacyReady.
    void WriteLegacyStore(const Bytes& image) {
        fs::create_directories(Folder());
        const fs::path plainPath = user.tmpDir() / "plain";
        WriteBytes(plainPath, image);
        CipherContext context;
        ASSERT_EQ(
            EncryptListFile(context, platform::FromUtf8(plainPath.string()), platform::FromUtf8(Store().string())),
            kEncryptListFileDone);
    }

    // Fixes both code pages for every test, so text conversion does not vary with the machine.
    platform::ScopedCodePages codePages{1252, 850};
};

// Reads the first eight bytes as a little-endian 64-bit value. An empty table saves one zero
// record of 299 bytes of image, so the field reads 299 with bit 63 set. The store is then 344
// bytes: 40 beyond 304, the next multiple of 16 above 299.
std::uint64_t LengthField(const Bytes& store) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | store.at(static_cast<std::size_t>(i));
    }
    return v;
}

TEST_F(GroupStoreTest, EmptyTableSavesOneZeroRecordAndReloadsEmpty) {
    int result = 0;
    // No store yet: the state is kStoreMissing and the code kStoreNotFound, and the save that
    // follows is allowed.
    EXPECT_EQ(LoadRun(&result), kStoreMissing);
    EXPECT_EQ(result, kStoreNotFound);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    const Bytes store = ReadBytes(Store());
    EXPECT_EQ(LengthField(store), 299u | 0x8000000000000000ull);
    EXPECT_EQ(store.size(), 40u + 304u);
    EXPECT_EQ(LoadRun(&result), kStoreCurrent);
    EXPECT_EQ(result, kStoreImageReady);
    EXPECT_EQ(CountUsedSlots(), 0u);
    // Slot 0 holds the loaded zero record, equal to a default GroupRecord, and CountUsedSlots does
    // not count it.
    EXPECT_EQ(TheGroupTable()[0], GroupRecord{});
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(GroupStoreTest, FullTableRoundTripsAndRefusesTheNextGroup) {
    const auto records = SampleRecords(static_cast<int>(kGroupTableSlots));
    LoadRun();
    FillTable(records);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    EXPECT_EQ(TableRecords(), records);
    // With every slot used, the add is refused and the records stay as they were.
    EXPECT_EQ(TryAddGroup(test::MakeRecord("one too many")), kTableFull);
    EXPECT_EQ(TableRecords(), records);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(GroupStoreTest, LegacyStoreLoadsAtOnceAndIsSavedInTheCurrentForm) {
    const auto records = SampleRecords(3);
    WriteLegacyStore(MakeImage(kStoreTagLegacy, records));
    ASSERT_EQ(LoadRun(), kStoreLegacyReady);
    EXPECT_EQ(TableRecords(), records);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    // Bit 63 is set after the save, so a table read from a legacy store is written back in the
    // current form.
    EXPECT_NE(LengthField(ReadBytes(Store())) & 0x8000000000000000ull, 0u);
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    EXPECT_EQ(TableRecords(), records);
}

// The end of a run skips its save only when the store already holds the table as it is, in the form and
// under the key the save would use: not after a change, a password change or a legacy read.
TEST_F(GroupStoreTest, StoreHoldsTheTableOnlyAsTheSaveWouldWriteIt) {
    EXPECT_FALSE(GroupStoreHoldsTable()); // no store yet
    const auto records = SampleRecords(3);
    WriteLegacyStore(MakeImage(kStoreTagLegacy, records));
    ASSERT_EQ(LoadRun(), kStoreLegacyReady);
    EXPECT_FALSE(GroupStoreHoldsTable());

    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    EXPECT_TRUE(GroupStoreHoldsTable());
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    EXPECT_TRUE(GroupStoreHoldsTable());

    ASSERT_EQ(TryAddGroup(test::MakeRecord("added")), kGroupAppended);
    // Any change to the table clears it.
    EXPECT_FALSE(GroupStoreHoldsTable());
    ClearGroupTable();
    FillTable(records);
    // Rebuilding the same records in the same order makes it true again, so the check compares
    // contents, not a change flag.
    EXPECT_TRUE(GroupStoreHoldsTable());

    ASSERT_EQ(WriteLoginPassword(u"Login-2"), kPasswordWritten);
    // A new password changes the key, so the store no longer matches what a save would write.
    EXPECT_FALSE(GroupStoreHoldsTable());
}

TEST_F(GroupStoreTest, StoreOfAnotherPasswordOrAccountIsNeverWrittenOver) {
    const auto records = SampleRecords(2);
    LoadRun();
    FillTable(records);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);

    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // Each case leaves the derived key unable to decrypt the store: a new password, a password
    // differing only in letter case, a store written under another SID's key, or no password at
    // all.
    const Case cases[] = {
        {"another password", [] { ASSERT_EQ(WriteLoginPassword(u"Login-2"), kPasswordWritten); }},
        {"another letter case", [] { ASSERT_EQ(WriteLoginPassword(u"login-1"), kPasswordWritten); }},
        {"another account",
         [&] {
             // Login-1 is put back first, since earlier cases changed it. Only the store's key
             // then differs.
             ASSERT_EQ(WriteLoginPassword(u"Login-1"), kPasswordWritten);
             std::array<std::uint8_t, kStoreKeyBytes> key{};
             // Appending a character gives a SID that is not this user's.
             const std::u16string otherSid = platform::UserSidText() + u"1";
             ASSERT_EQ(DeriveStoreKeyFrom(otherSid, u"Login-1", StoreKeyConstant(), key), kStoreKeyMade);
             WriteCurrentStore(MakeImage(kStoreTagCurrent, records), key);
         }},
        {"no password",
         [] {
             ASSERT_EQ(platform::DeleteValue(platform::ProfileSectionKey(u"Login"), u"pw"),
                       platform::RegistryResult::kSuccess);
         }},
    };
    // The cases run in order on one store, so each one inherits what the earlier ones left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const Bytes before = ReadBytes(Store());
        const bool hadBackup = fs::exists(Backup());
        const Bytes backupBefore = hadBackup ? ReadBytes(Backup()) : Bytes{};
        int result = 0;
        EXPECT_EQ(LoadRun(&result), kStoreUnreadable);
        EXPECT_EQ(result, kStoreNotReadable);
        EXPECT_EQ(CountUsedSlots(), 0u);
        ASSERT_EQ(TryAddGroup(test::MakeRecord("new")), kGroupAppended);
        // After an unreadable load the save is refused. Store and spare copy must stay byte for
        // byte as they were.
        EXPECT_NE(SaveGroupStore(), kStoreSaved);
        EXPECT_EQ(ReadBytes(Store()), before);
        EXPECT_EQ(fs::exists(Backup()), hadBackup);
        if (hadBackup) {
            EXPECT_EQ(ReadBytes(Backup()), backupBefore);
        }
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(GroupStoreTest, SaveWithoutLoadingAnExistingStoreIsRefused) {
    LoadRun();
    FillTable(SampleRecords(1));
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    const Bytes before = ReadBytes(Store());
    // The session never read the existing store, so saving this table would replace groups it
    // never saw. The save is expected to be refused, and no spare copy is made.
    NewRun(); // a run that never read the store
    ASSERT_EQ(TryAddGroup(test::MakeRecord("other")), kGroupAppended);
    EXPECT_EQ(SaveGroupStore(), kStoreSaveRefused);
    EXPECT_EQ(ReadBytes(Store()), before);
    EXPECT_FALSE(fs::exists(Backup()));
}

TEST_F(GroupStoreTest, SaveWithoutStoreKeyFails) {
    // Removing the whole Login section removes the password, so no key can be derived. The save
    // fails without creating a store or leaving a work file.
    ASSERT_EQ(platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login")), platform::RegistryResult::kSuccess);
    LoadRun();
    FillTable(SampleRecords(1));
    EXPECT_EQ(SaveGroupStore(), kStoreSaveFailed);
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(GroupStoreTest, SpareCopyHoldsThePreviousStore) {
    LoadRun();
    FillTable(SampleRecords(1));
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    const Bytes first = ReadBytes(Store());
    // The first save has no earlier store, so it makes no spare copy.
    EXPECT_FALSE(fs::exists(Backup()));
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    FillTable({test::MakeRecord("second")});
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    EXPECT_EQ(ReadBytes(Backup()), first);
    // A second save in the same run replaces the store it has just written.
    ASSERT_EQ(TryAddGroup(test::MakeRecord("third")), kGroupAppended);
    EXPECT_EQ(SaveGroupStore(), kStoreSaved);
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    EXPECT_EQ(CountUsedSlots(), 3u);
}

TEST_F(GroupStoreTest, ImagesOfAWrongSizeAreNotLoadedAndTheStoreIsKept) {
    const auto one = MakeImage(kStoreTagCurrent, SampleRecords(1));
    const Bytes tooShort(one.begin(), one.end() - 1);
    Bytes tooLong = one;
    tooLong.push_back(0);
    struct Case {
        const char* what;
        Bytes image;
    };
    // Every image is encrypted correctly under the right key but is wrong inside: one byte short
    // or long of tag, record and digest, 1001 records, a legacy tag inside the current form, or a
    // bare tag.
    const Case cases[] = {
        {"298 bytes", tooShort},
        {"300 bytes", tooLong},
        {"1001 records", MakeImage(kStoreTagCurrent, SampleRecords(1001))},
        {"legacy tag in the current form", MakeImage(kStoreTagLegacy, SampleRecords(1))},
        {"short of the frame", Bytes{'Q', 'z', 'v', 's'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteCurrentStore(c.image);
        const Bytes before = ReadBytes(Store());
        NewRun();
        // A group added before decryption shows that the failed load leaves the table as it was.
        ASSERT_EQ(TryAddGroup(test::MakeRecord("present")), kGroupAppended);
        int state = -1;
        EXPECT_EQ(DecryptGroupStore(state), kStoreNotReadable);
        EXPECT_EQ(state, kStoreUnreadable);
        LoadGroupStore();
        DeletePlainGroupStore();
        EXPECT_EQ(test::TableIds(), std::vector<std::string>{"present"});
        EXPECT_EQ(SaveGroupStore(), kStoreSaveRefused);
        EXPECT_EQ(ReadBytes(Store()), before);
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(GroupStoreTest, LoadedRecordsAlwaysEndTheirTexts) {
    std::array<std::uint8_t, kPackedGroupRecordSize> packed;
    packed.fill('A');
    // The current-form tag followed by one record of all 'A' with no NUL, so each loaded text must
    // be cut at its field length.
    Bytes image{'Q', 'z', 'v', 's'};
    image.insert(image.end(), packed.begin(), packed.end());
    image.resize(image.size() + kImageDigestSize);
    WriteCurrentStore(image);
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    const GroupRecord& r = TheGroupTable()[0];
    EXPECT_EQ(GroupIdText(r).size(), kGroupIdLength);
    EXPECT_EQ(GroupNameText(r).size(), 48u);
    EXPECT_EQ(GroupRemarkText(r).size(), 128u);
}

TEST_F(GroupStoreTest, PlainImageFileIsNeverLoadedAndIsRemoved) {
    // A plain image named kestrum.dat must not be read. Decryption reports no store, the table
    // stays empty, and DeletePlainGroupStore removes the file.
    const fs::path plain = Folder() / "kestrum.dat";
    fs::create_directories(Folder());
    WriteBytes(plain, MakeImage(kStoreTagCurrent, SampleRecords(1)));
    int state = -1;
    EXPECT_EQ(DecryptGroupStore(state), kStoreNotFound);
    LoadGroupStore();
    EXPECT_EQ(CountUsedSlots(), 0u);
    DeletePlainGroupStore();
    EXPECT_FALSE(fs::exists(plain));

    // A read-only image left by a crash does not stop the next load either.
    const auto records = SampleRecords(2);
    FillTable(records);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    WriteBytes(plain, MakeImage(kStoreTagCurrent, SampleRecords(5)));
    // The read-only file must neither block the load of the encrypted store nor survive it, as the
    // empty Leftovers shows.
    fs::permissions(plain, fs::perms::owner_read);
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    EXPECT_EQ(TableRecords(), records);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(GroupStoreTest, FailedWriteAtAnyPointLeavesAReadableStore) {
    const auto old = SampleRecords(3);
    LoadRun();
    FillTable(old);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    auto updated = old;
    updated.push_back(test::MakeRecord("added"));

    bool saved = false;
    // The write fault trips after `after` writes, moving on by 13 each round until a save
    // completes. Each round must reload either the whole old table or the whole new one and leave
    // no work file. The 20000 bound ends a loop that never succeeds.
    for (std::uint64_t after = 0; !saved; after += 13) {
        SCOPED_TRACE(after);
        ASSERT_LT(after, 20000u) << "the save never got through";
        ASSERT_EQ(LoadRun(), kStoreCurrent);
        ASSERT_EQ(TableRecords(), old);
        ASSERT_EQ(TryAddGroup(updated.back()), kGroupAppended);
        {
            // Scoped, so the fault is gone before the reload checks what the failed save left.
            platform::ScopedFault full(platform::FaultPoint::Write, after, platform::FileResult::DiskFull);
            saved = SaveGroupStore() == kStoreSaved;
        }
        EXPECT_TRUE(Leftovers().empty());
        ASSERT_EQ(LoadRun(), kStoreCurrent);
        ASSERT_EQ(TableRecords(), saved ? updated : old);
    }
}

TEST_F(GroupStoreTest, FailedRenameKeepsTheOldStoreAndFailedSpareCopyDoesNotStopTheSave) {
    LoadRun();
    FillTable(SampleRecords(2));
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    const Bytes before = ReadBytes(Store());
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    ASSERT_EQ(TryAddGroup(test::MakeRecord("added")), kGroupAppended);
    {
        platform::ScopedFault rename(platform::FaultPoint::Rename, 0);
        // A failed rename fails the save, and the store read next is the one from before.
        EXPECT_EQ(SaveGroupStore(), kStoreSaveFailed);
    }
    EXPECT_EQ(ReadBytes(Store()), before);
    EXPECT_TRUE(Leftovers().empty());
    {
        platform::ScopedFault copy(platform::FaultPoint::Copy, 0);
        // By the test name, this fault hits only the spare copy, and the save still reports done.
        EXPECT_EQ(SaveGroupStore(), kStoreSaved);
    }
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    // The two saved groups plus the added one.
    EXPECT_EQ(CountUsedSlots(), 3u);
}

// Until the new store's name is on disk a power cut may bring the old one back: no save is told, and
// the run may save again, told done once the new store's data and then its name are flushed.
TEST_F(GroupStoreTest, SaveWhoseFolderCannotBeFlushedFailsAndMayBeMadeAgain) {
    LoadRun();
    FillTable(SampleRecords(2));
    {
        // A failed flush fails the save, and the next attempt in the same run is allowed.
        platform::ScopedFault flush(platform::FaultPoint::Sync, 0);
        EXPECT_EQ(SaveGroupStore(), kStoreSaveFailed);
    }
    {
        const kestrum::test::SyncRecorder recorder;
        EXPECT_EQ(SaveGroupStore(), kStoreSaved);
        // Checks, on the store's canonical path, that the flushes the comment above requires were
        // made.
        recorder.ExpectPlacedDurably(fs::canonical(Store()).string(), true);
    }
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    EXPECT_EQ(CountUsedSlots(), 2u);
}

TEST_F(GroupStoreTest, OverlongDataFolderIsRefused) {
    // A 250-character folder name becomes the data home, and both decryption and the save then
    // fail.
    const fs::path deep = user.root() / std::string(250, 'd');
    user.setEnv("XDG_DATA_HOME", deep.string());
    int state = -1;
    EXPECT_EQ(DecryptGroupStore(state), kStoreNotReadable);
    EXPECT_EQ(state, kStoreUnreadable);
    EXPECT_EQ(SaveGroupStore(), kStoreSaveFailed);
}

TEST_F(GroupStoreTest, StoreTooShortForItsLengthCountsAsMissingAndACutStoreIsKept) {
    LoadRun();
    FillTable(SampleRecords(2));
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    const Bytes whole = ReadBytes(Store());
    struct Case {
        const char* what;
        std::size_t size;
        int state;
    };
    // A store shorter than the eight-byte length field counts as missing and may be replaced. From
    // eight bytes on, a cut store is kept and any save is refused.
    const Case cases[] = {
        {"empty", 0, kStoreMissing},
        {"seven bytes", 7, kStoreMissing},
        {"eight bytes", 8, kStoreUnreadable},
        {"cut to 100 bytes", 100, kStoreUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size));
        WriteBytes(Store(), cut);
        EXPECT_EQ(LoadRun(), c.state);
        // The store is kept exactly when it was found but could not be read.
        EXPECT_EQ(GroupStoreIsKept(), c.state == kStoreUnreadable);
        ASSERT_EQ(TryAddGroup(test::MakeRecord("new")), kGroupAppended);
        if (c.state == kStoreMissing) {
            EXPECT_EQ(SaveGroupStore(), kStoreSaved);
            ASSERT_EQ(LoadRun(), kStoreCurrent);
            EXPECT_EQ(test::TableIds(), std::vector<std::string>{"new"});
        } else {
            EXPECT_EQ(SaveGroupStore(), kStoreSaveRefused);
            EXPECT_EQ(ReadBytes(Store()), cut);
        }
    }
}

TEST_F(GroupStoreTest, ReadingNeedsNoFreeSpaceAndLeavesNoPlainImage) {
    const auto records = SampleRecords(4);
    LoadRun();
    FillTable(records);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    {
        // Every write fails from the first one, yet decryption and loading succeed, so reading
        // writes no file.
        platform::ScopedFault full(platform::FaultPoint::Write, 0, platform::FileResult::DiskFull);
        int state = -1;
        NewRun();
        ASSERT_EQ(DecryptGroupStore(state), kStoreImageReady);
        EXPECT_EQ(state, kStoreCurrent);
        // Between decryption and loading the image is held in memory only.
        EXPECT_TRUE(Leftovers().empty());
        LoadGroupStore();
        DeletePlainGroupStore();
    }
    EXPECT_EQ(TableRecords(), records);
    EXPECT_FALSE(GroupStoreIsKept());
}

TEST_F(GroupStoreTest, WipeLeavesNoCopyThatDecryptsAndLetsTheRunSaveAgain) {
    LoadRun();
    FillTable(SampleRecords(2));
    ASSERT_EQ(SaveGroupStore(), kStoreSaved);
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    ASSERT_EQ(SaveGroupStore(), kStoreSaved); // now there is a "~" copy too
    ASSERT_TRUE(fs::exists(Backup()));
    // A temporary that a save left behind when it never reached its rename, and a "~" copy cut short.
    fs::copy_file(Store(), Folder() / ".kestrum4Xq9Zb.gid");
    fs::copy_file(Store(), Folder() / ".kcopy7Hd2Qa.tmp");
    // Hard links elsewhere see the same data: what they read afterwards is what a copy left on disk holds.
    std::vector<fs::path> links;
    for (const auto& e : fs::directory_iterator(Folder())) {
        links.push_back(user.tmpDir() / ("link" + std::to_string(links.size())));
        fs::create_hard_link(e.path(), links.back());
    }
    // The store, its spare copy and the two work files.
    ASSERT_EQ(links.size(), 4u);

    NewRun(); // a run that could not read the store: its save is refused until the wipe
    // Another password makes the store unreadable, so it is kept. Login-1 is restored before the
    // wipe.
    ASSERT_EQ(WriteLoginPassword(u"Other-1"), kPasswordWritten);
    EXPECT_EQ(LoadRun(), kStoreUnreadable);
    EXPECT_TRUE(GroupStoreIsKept());
    ASSERT_EQ(WriteLoginPassword(u"Login-1"), kPasswordWritten);
    EXPECT_EQ(WipeGroupStoreFiles(), kStoreWiped);
    EXPECT_FALSE(GroupStoreIsKept());
    // After the wipe the folder is either gone or empty.
    EXPECT_TRUE(!fs::exists(Folder()) || fs::is_empty(Folder()));
    for (const auto& link : links) {
        SCOPED_TRACE(link.string());
        fs::create_directories(Folder());
        fs::copy_file(link, Store(), fs::copy_options::overwrite_existing);
        EXPECT_EQ(LoadRun(), kStoreUnreadable);
        EXPECT_EQ(CountUsedSlots(), 0u);
    }
    fs::remove(Store());

    // Right after a wipe the run's table is saved: the new password's first group is not lost.
    NewRun();
    int state = -1;
    // The wipe leaves no store, so the first save of a run afterwards is allowed.
    EXPECT_EQ(DecryptGroupStore(state), kStoreNotFound);
    ASSERT_EQ(TryAddGroup(test::MakeRecord("after the wipe")), kGroupAppended);
    EXPECT_EQ(SaveGroupStore(), kStoreSaved);
    ASSERT_EQ(LoadRun(), kStoreCurrent);
    EXPECT_EQ(test::TableIds(), std::vector<std::string>{"after the wipe"});
}

TEST_F(GroupStoreTest, ReadImageTagTellsTheForms) {
    struct Case {
        Bytes content;
        int expected;
    };
    // Read from the cases: the current tag alone is enough for kImageTagCurrent, the legacy tag is
    // read with a byte after it, and any other tag, a three-byte file or a missing file gives
    // kImageTagOther.
    const Case cases[] = {
        {{'Q', 'z', 'v', 'a', 0}, kImageTagLegacy},
        {{'Q', 'z', 'v', 's'}, kImageTagCurrent},
        {{'Q', 'z', 'v', 'c', 1}, kImageTagOther},
        {{'Q', 'z', 'v'}, kImageTagOther},
    };
    const fs::path path = user.tmpDir() / "image";
    for (const auto& c : cases) {
        WriteBytes(path, c.content);
        EXPECT_EQ(ReadImageTag(platform::FromUtf8(path.string())), c.expected);
    }
    EXPECT_EQ(ReadImageTag(platform::FromUtf8((user.tmpDir() / "missing").string())), kImageTagOther);
}

} // namespace
} // namespace kestrum::core
