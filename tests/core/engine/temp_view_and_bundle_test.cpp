// The temporary view's decryption and write-back, and the key-bundle unlock.
#include "core/cipher/cipher_context.h"
#include "core/engine/lock_target.h"
#include "core/engine/relock_temp_view.h"
#include "core/engine/temp_view_decrypt.h"
#include "core/format/locked_file.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

class TempViewTest : public EngineTest {
protected:
    fs::path Locked() { return LockedFile("report.txt", Content(5000, 'v'), "report_txt.kvt"); }
    fs::path ViewFile() const { return data() / "TempView" / "report.txt"; }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const std::string& name : Names(docs)) {
            if (name.starts_with(".KS")) {
                found.push_back(name);
            }
        }
        return found;
    }
    CAesDec viewer;
    CAesEnc writer;
};

TEST_F(TempViewTest, DecryptsIntoTheViewFolderAndKeepsTheKey) {
    const fs::path locked = Locked();
    const std::string lockedBytes = ReadFile(locked);
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    EXPECT_EQ(viewer.temporaryFile, U(ViewFile()));
    EXPECT_EQ(ReadFile(ViewFile()), Content(5000, 'v'));
    EXPECT_EQ((fs::status(ViewFile()).permissions() & (fs::perms::group_all | fs::perms::others_all)), fs::perms::none);
    EXPECT_EQ(std::string(TheLockJobState().unlockKey.data()), kGroupId);
    EXPECT_TRUE(TheLockJobState().unlockSource.empty());
    EXPECT_EQ(ReadFile(locked), lockedBytes);
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(TempViewTest, Refusals) {
    const fs::path locked = Locked();
    WriteFile(docs / "broken.kvt", "not locked");
    WriteFile(docs / "Photos" / "p", "x");
    ASSERT_EQ(Lock(docs / "Photos"), 0);

    EXPECT_EQ(DecryptForTempView(ui, viewer, U(docs / "Photos.kvc")), -14);
    EXPECT_TRUE(ui.MessageIds().empty());
    EXPECT_EQ(DecryptForTempView(ui, viewer, U(docs / "broken.kvt")), -100);
    ShowUnlockResult(ui); // the view reports the result; 224 must not be followed by another
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{224});
    ClearGroupTable();
    EXPECT_EQ(DecryptForTempView(ui, viewer, U(locked)), -12);
    EXPECT_FALSE(fs::exists(data() / "TempView" / "Photos"));
    EXPECT_FALSE(fs::exists(ViewFile()));
}

TEST_F(TempViewTest, WriteBackReplacesTheLockedFileAndKeepsItsAttributes) {
    const fs::path locked = Locked();
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    WriteFile(ViewFile(), "edited");
    SetReadOnly(locked, true);
    ASSERT_EQ(RelockTempView(writer, U(ViewFile()), kGroupId, U(locked)), 0);
    EXPECT_TRUE(IsReadOnly(locked));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(WorkFoldersEmpty());
    EXPECT_TRUE(IsKeyTextEmpty(TheLockJobState().lockGroupId));

    SetReadOnly(locked, false);
    fs::remove(ViewFile());
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    EXPECT_EQ(ReadFile(ViewFile()), "edited");
}

TEST_F(TempViewTest, WriteBackThatCannotBeDoneKeepsTheOldLockedFile) {
    const fs::path locked = Locked();
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    WriteFile(ViewFile(), "edited");
    const std::string lockedBytes = ReadFile(locked);
    {
        platform::ScopedFault renameFails(platform::FaultPoint::Rename, 0);
        EXPECT_EQ(RelockTempView(writer, U(ViewFile()), kGroupId, U(locked)), -30);
    }
    EXPECT_EQ(ReadFile(locked), lockedBytes);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(WorkFoldersEmpty());

    TheGroupTable()[0].dateA = GroupDate{2000, 1, 1};
    EXPECT_EQ(RelockTempView(writer, U(ViewFile()), kGroupId, U(locked)), -70);
    EXPECT_EQ(ReadFile(locked), lockedBytes);
}

class KeyBundleTest : public EngineTest {
protected:
    static KeyText Password(std::string_view text) {
        KeyText key{};
        SetKeyText(key, text);
        return key;
    }
};

TEST_F(KeyBundleTest, UnlocksBesideTheBundleReplacingAnOldImage) {
    WriteFile(docs / "keys.kestrumtmp", Content(2000, 'k'));
    ASSERT_EQ(LockItem(ui, host, U(docs / "keys.kestrumtmp"), "backup-pass", kLockKeyBundle), 0);
    ASSERT_TRUE(fs::exists(docs / "keys.kgt"));
    WriteFile(docs / "keys.kestrumtmp", "stale image");

    ASSERT_EQ(UnlockKeyBundle(host, U(docs / "keys.kgt"), Password("backup-pass")), 0);
    EXPECT_EQ(ReadFile(docs / "keys.kestrumtmp"), Content(2000, 'k'));
    EXPECT_TRUE(fs::exists(docs / "keys.kgt"));
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(KeyBundleTest, WrongPasswordRunsNoJob) {
    WriteFile(docs / "keys.kestrumtmp", Content(2000, 'k'));
    ASSERT_EQ(LockItem(ui, host, U(docs / "keys.kestrumtmp"), "backup-pass", kLockKeyBundle), 0);
    const std::size_t runs = host.runs().size();
    EXPECT_EQ(UnlockKeyBundle(host, U(docs / "keys.kgt"), Password("guess")), -11);
    EXPECT_EQ(host.runs().size(), runs);
    EXPECT_FALSE(fs::exists(docs / "keys.kestrumtmp"));
}

TEST_F(KeyBundleTest, NamesThePlainImageItselfWhateverTheHeaderSays) {
    // A bundle whose header records another extension still unlocks to <name>.kestrumtmp.
    WriteFile(docs / "keys.other", Content(100, 'o'));
    CipherContext cipher;
    ASSERT_EQ(EncryptFile(cipher, U(docs / "keys.other"), U(docs / "keys.other"), U(docs / "keys.kgt"), "pw"), 0);
    fs::remove(docs / "keys.other");
    ASSERT_EQ(UnlockKeyBundle(host, U(docs / "keys.kgt"), Password("pw")), 0);
    EXPECT_TRUE(fs::exists(docs / "keys.kestrumtmp"));
    EXPECT_FALSE(fs::exists(docs / "keys.other"));
}

} // namespace
} // namespace kestrum::core::test
