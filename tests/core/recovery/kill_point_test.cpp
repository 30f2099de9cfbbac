// Each operation is run in a child process that is killed at one step boundary after another (the
// platform's step hook, before every counted file operation), then the start-up sweep runs: the
// item must be whole under its name in its old or its new form, and nothing plain or hidden may
// be left outside the job folders, which the sweep removes too.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "core/engine/lock_item.h"
#include "core/engine/relock_temp_view.h"
#include "core/engine/unlock_item.h"
#include "core/format/locked_file.h"
#include "core/format/sealed_container.h"
#include "core/format/whitening.h"
#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/keys/key_bundle.h"
#include "core/keys/member_key_import.h"
#include "core/keys/member_key_writer.h"
#include "core/login/login_password.h"
#include "core/recovery/startup_sweep.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"
#include "tests/core/regroup/regroup_fixture.h"

namespace kestrum::core::test {
namespace {

int killAt = -1;
int steps = 0;

void KillAtStep(platform::FaultPoint) {
    if (steps++ == killAt) {
        ::kill(::getpid(), SIGKILL);
    }
}

// Runs op in a child killed before its step n; false when the child finished first.
bool KilledAt(int n, const std::function<void()>& op) {
    const pid_t child = ::fork();
    if (child == 0) {
        killAt = n;
        steps = 0;
        platform::SetStepHook(KillAtStep);
        op();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

using Tree = std::map<std::string, std::string>;

struct Operation {
    const char* name;
    // Puts the item in place; the originals are made once.
    std::function<void()> setUp;
    std::function<void()> run;
    // Whether what is under the names now is the old or the new form, each whole.
    std::function<void()> check;
    // Readers that open in memory have no step to be killed at.
    int leastSteps = 4;
};

const std::string kPlain = Content(20000, 'p');
const Tree kTree = {{"tree/a.txt", Content(5000, 'a')}, {"tree/sub", "/"}, {"tree/sub/b.bin", Content(9000, 'b')}};

void WriteTree(const fs::path& root, const Tree& tree) {
    for (const auto& [name, content] : tree) {
        if (content == "/") {
            fs::create_directories(root / name);
        } else {
            WriteFile(root / name, content);
        }
    }
}

class KillPointTest : public RegroupTest {
protected:
    void SetUp() override {
        RegroupTest::SetUp();
        originals = user.root() / "originals";
        fs::create_directories(originals);
        ASSERT_TRUE(platform::WriteProfileInt(u"Settings", u"delPlain", 2));
    }

    // The plain bytes of a locked file whose digest holds, for either group; none when it is not
    // whole.
    std::optional<std::string> WholePlain(const fs::path& locked) {
        for (const std::string& id : {kIdA, kIdB}) {
            CipherContext context;
            const fs::path work = scratch / "work";
            const fs::path plain = scratch / "plain";
            std::optional<std::string> bytes;
            if (DecryptFile(context, U(locked), U(work), id.c_str(), true) == kDecryptFileDone) {
                platform::File input;
                if (input.Open(U(work), "rb") == platform::FileResult::Ok &&
                    UnWhiten(context, U(plain), HeaderTimes{}, 0, std::move(input)) == kUnWhitenDone) {
                    bytes = ReadFile(plain);
                }
            }
            fs::remove(work);
            fs::remove(plain);
            if (bytes) {
                return bytes;
            }
        }
        return std::nullopt;
    }

    // A key bundle whose digest holds under its password.
    static bool WholeBundle(const fs::path& bundle) {
        KeyText key{};
        SetKeyText(key, "backup pw");
        CipherContext context;
        const fs::path work = bundle.parent_path().parent_path() / "bundle-check";
        const bool whole = DecryptFile(context, U(bundle), U(work), key.data(), true) == kDecryptFileDone;
        fs::remove(work);
        return whole;
    }

    // Nothing hidden or partial beside the item, no job, archive, plain or view copy left.
    void ExpectNothingLeft(const std::vector<std::string>& allowed) {
        for (const std::string& name : Names(docs)) {
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << "left in docs: " << name;
        }
        EXPECT_TRUE(Names(data() / "Work").empty());
        EXPECT_TRUE(Names(data() / "Zip").empty());
        EXPECT_TRUE(!fs::exists(data() / "ChGp") || Names(data() / "ChGp").empty());
        EXPECT_FALSE(fs::exists(data() / "TempView"));
    }

    void RunAtEveryStep(const Operation& op) {
        SCOPED_TRACE(op.name);
        int n = 0;
        for (;; ++n) {
            ASSERT_LT(n, 2000) << "the operation never ends";
            fs::remove_all(docs);
            fs::create_directories(docs);
            op.setUp();
            const bool killed = KilledAt(n, op.run);
            RunStartupSweep();
            SCOPED_TRACE("killed before step " + std::to_string(n));
            op.check();
            if (::testing::Test::HasFailure() || !killed) {
                break;
            }
        }
        EXPECT_GE(n, op.leastSteps);
    }

    // originals/report_txt.kvt and originals/tree.kvc, locked with group A.
    void LockOriginals() {
        WriteFile(originals / "report.txt", kPlain);
        WriteTree(originals, kTree);
        ASSERT_EQ(LockItem(ui, host, U(originals / "report.txt"), kIdA, 1), kLockItemDone);
        ASSERT_EQ(LockItem(ui, host, U(originals / "tree"), kIdA, 1), kLockItemDone);
    }

    fs::path originals;
    CAesDec appEngine;
};

Tree TreeBelow(const fs::path& root, const std::string& top) {
    Tree tree;
    if (!fs::exists(root / top)) {
        return tree;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
        tree[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "/" : ReadFile(entry.path());
    }
    return tree;
}

TEST_F(KillPointTest, LockOfAFileOverAnOldFolderOfItsName) {
    const fs::path source = docs / "report.txt";
    const fs::path target = docs / "report_txt.kvt";
    RunAtEveryStep({"lock file",
                    [&] {
                        WriteFile(source, kPlain);
                        WriteFile(target / "old.txt", "old folder");
                    },
                    [&] {
                        kestrum::test::FakeEngineUi lockUi;
                        lockUi.AnswerOverwrite(IDOK);
                        // Killed on its way; the check judges what is left.
                        (void)LockItem(lockUi, host, U(source), kIdA, 1);
                    },
                    [&] {
                        if (fs::is_directory(target)) {
                            EXPECT_EQ(ReadFile(target / "old.txt"), "old folder");
                            EXPECT_EQ(ReadFile(source), kPlain);
                        } else {
                            EXPECT_EQ(WholePlain(target), kPlain);
                            EXPECT_TRUE(!fs::exists(source) || ReadFile(source) == kPlain);
                        }
                        ExpectNothingLeft({"report.txt", "report_txt.kvt"});
                    }});
}

TEST_F(KillPointTest, LockOfAFolder) {
    RunAtEveryStep({"lock folder", [&] { WriteTree(docs, kTree); },
                    // Killed on its way; the check judges what is left.
                    [&] { (void)LockItem(ui, host, U(docs / "tree"), kIdA, 1); },
                    [&] {
                        const Tree left = TreeBelow(docs, "tree");
                        // Never half deleted: the sweep finishes a delete the kill interrupted.
                        if (fs::exists(docs / "tree.kvc")) {
                            EXPECT_TRUE(WholePlain(docs / "tree.kvc"));
                            EXPECT_TRUE(left.empty() || left == kTree);
                        } else {
                            EXPECT_EQ(left, kTree);
                        }
                        ExpectNothingLeft({"tree", "tree.kvc"});
                    }});
}

TEST_F(KillPointTest, UnlockOfAFileAndOfAFolder) {
    LockOriginals();
    const fs::path locked = docs / "report_txt.kvt";
    const fs::path lockedFolder = docs / "tree.kvc";
    RunAtEveryStep({"unlock file", [&] { fs::copy_file(originals / "report_txt.kvt", locked); },
                    // Killed on its way; the check judges what is left.
                    [&] { (void)UnlockItem(ui, host, appEngine, U(locked), 1); },
                    [&] {
                        if (fs::exists(docs / "report.txt")) {
                            EXPECT_EQ(ReadFile(docs / "report.txt"), kPlain);
                        } else {
                            EXPECT_EQ(WholePlain(locked), kPlain);
                        }
                        EXPECT_TRUE(!fs::exists(locked) || WholePlain(locked) == kPlain);
                        ExpectNothingLeft({"report.txt", "report_txt.kvt"});
                    }});
    RunAtEveryStep({"unlock folder", [&] { fs::copy_file(originals / "tree.kvc", lockedFolder); },
                    // Killed on its way; the check judges what is left.
                    [&] { (void)UnlockItem(ui, host, appEngine, U(lockedFolder), 1); },
                    [&] {
                        if (fs::exists(docs / "tree")) {
                            EXPECT_EQ(TreeBelow(docs, "tree"), kTree);
                        } else {
                            EXPECT_TRUE(WholePlain(lockedFolder));
                        }
                        ExpectNothingLeft({"tree", "tree.kvc"});
                    }});
}

TEST_F(KillPointTest, UnlockOverAFolderTheUserAgreedToReplace) {
    LockOriginals();
    const fs::path lockedFolder = docs / "tree.kvc";
    RunAtEveryStep({"unlock folder over an old one",
                    [&] {
                        fs::copy_file(originals / "tree.kvc", lockedFolder);
                        WriteFile(docs / "tree" / "a.txt", "old a");
                        WriteFile(docs / "tree" / "mine.txt", "only here");
                    },
                    [&] {
                        kestrum::test::FakeEngineUi replacing;
                        replacing.AnswerOverwrite(IDOK);
                        // Killed on its way; the check judges what is left.
                        (void)UnlockItem(replacing, host, appEngine, U(lockedFolder), 1);
                    },
                    [&] {
                        // Each file is the old or the new one, whole; what only the old folder held stays.
                        const std::string a = ReadFile(docs / "tree" / "a.txt");
                        EXPECT_TRUE(a == "old a" || a == kTree.at("tree/a.txt"));
                        EXPECT_EQ(ReadFile(docs / "tree" / "mine.txt"), "only here");
                        if (fs::exists(docs / "tree" / "sub" / "b.bin")) {
                            EXPECT_EQ(ReadFile(docs / "tree" / "sub" / "b.bin"), kTree.at("tree/sub/b.bin"));
                        }
                        EXPECT_TRUE(fs::exists(lockedFolder) || a != "old a");
                        ExpectNothingLeft({"tree", "tree.kvc"});
                    }});
}

TEST_F(KillPointTest, ChangeOfGroupAndViewWriteBack) {
    LockOriginals();
    for (const char* name : {"report_txt.kvt", "tree.kvc"}) {
        const fs::path item = docs / name;
        const std::optional<std::string> before = WholePlain(originals / name);
        RunAtEveryStep({name, [&] { fs::copy_file(originals / name, item); },
                        [&] {
                            SetChangeGroupPath(U(item));
                            SetChangeGroupId(kIdB);
                            // Killed on its way; the check judges what is left.
                            (void)ChangeGroupOfFile(ui, host);
                        },
                        [&] {
                            EXPECT_TRUE(Opens(item, kIdA) || Opens(item, kIdB));
                            EXPECT_EQ(WholePlain(item), before);
                            ExpectNothingLeft({name});
                        }});
    }

    const fs::path locked = docs / "report_txt.kvt";
    const fs::path edited = scratch / "report.txt";
    WriteFile(edited, "edited in the view");
    RunAtEveryStep({"view write-back", [&] { fs::copy_file(originals / "report_txt.kvt", locked); },
                    [&] {
                        CAesEnc writer;
                        // Killed on its way; the check judges what is left.
                        (void)RelockTempView(writer, U(edited), kIdA, U(locked));
                    },
                    [&] {
                        const std::optional<std::string> plain = WholePlain(locked);
                        EXPECT_TRUE(plain == kPlain || plain == "edited in the view");
                        ExpectNothingLeft({"report_txt.kvt"});
                    }});
}

TEST_F(KillPointTest, KeyBundleWrittenAndRead) {
    const fs::path bundle = docs / "backup.kgt";
    RunAtEveryStep(
        {"write key bundle", [] {},
         // Killed on its way; the check judges what is left.
         [&] { (void)WriteKeyBundle(ui, U(bundle), "backup pw", std::vector<GroupRecord>{MakeRecord(kIdA, "A")}); },
         [&] {
             // The plain image holds group IDs in clear: it never outlives the sweep.
             EXPECT_TRUE(!fs::exists(bundle) || WholeBundle(bundle));
             ExpectNothingLeft({"backup.kgt"});
         }});
    ASSERT_EQ(
        WriteKeyBundle(ui, U(originals / "backup.kgt"), "backup pw", std::vector<GroupRecord>{MakeRecord(kIdA, "A")}),
        kKeyBundleWritten);
    RunAtEveryStep({"read key bundle", [&] { fs::copy_file(originals / "backup.kgt", bundle); },
                    // Killed on its way; the check judges what is left.
                    [&] { (void)ReadKeyBundle(U(bundle), "backup pw"); },
                    [&] {
                        EXPECT_TRUE(WholeBundle(bundle));
                        ExpectNothingLeft({"backup.kgt"});
                    },
                    0});
}

TEST_F(KillPointTest, MemberKeyWrittenAndRegistered) {
    const GroupRecord source = MakeRecord(kIdA, "A");
    const PasswordBytes password{'p', 'w'};
    const fs::path desktop = user.desktop();
    const auto sealed = [&] {
        const std::string bytes = ReadFile(desktop / "a.tam");
        CipherContext context;
        std::vector<std::uint8_t> plain(bytes.size());
        std::size_t kept = 0;
        return OpenContainerBytes(context, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                  password, plain, kept) == kOpenContainerDone;
    };
    RunAtEveryStep({"write member key",
                    [&] {
                        fs::remove_all(desktop);
                        fs::create_directories(desktop);
                        WriteFile(desktop / "a.tam", "an older member key");
                    },
                    [&] {
                        // Killed on its way; the check judges what is left.
                        (void)WriteMemberKeyToDesktop(ui, source, kAuthorityMember, {}, {}, u"a.tam", password);
                    },
                    [&] {
                        // The old key or the whole new one, and no partial or plain copy anywhere.
                        EXPECT_TRUE(ReadFile(desktop / "a.tam") == "an older member key" || sealed());
                        EXPECT_EQ(Names(desktop), std::vector<std::string>{"a.tam"});
                        ExpectNothingLeft({});
                    }});
    RunAtEveryStep({"register member key", [] {},
                    [&] {
                        kestrum::test::FakeEngineUi registering;
                        registering.AnswerMemberPassword(IDOK, password);
                        ImportWorkRecord work;
                        // Killed on its way; the check judges what is left.
                        (void)ImportMemberKey(registering, work, U(desktop / "a.tam"));
                    },
                    [&] {
                        EXPECT_TRUE(sealed());
                        ExpectNothingLeft({});
                    },
                    0});
}

// The group IDs of the store as it opens now; none when it does not open whole.
std::optional<std::vector<std::string>> StoredGroupIds() {
    ResetGroupStoreSession();
    ClearGroupTable();
    int state = 0;
    if (DecryptGroupStore(state) != kStoreImageReady) {
        return std::nullopt;
    }
    LoadGroupStore();
    std::vector<std::string> ids;
    for (std::size_t slot = 0; slot < CountUsedSlots(); ++slot) {
        ids.emplace_back(GroupIdText(TheGroupTable()[slot]));
    }
    ClearGroupTable();
    return ids;
}

TEST_F(KillPointTest, KeyStoreSave) {
    ASSERT_EQ(WriteLoginPassword(u"login password"), kPasswordWritten);
    const std::vector<std::string> before{kIdA};
    const std::vector<std::string> after{kIdA, kIdB};
    RunAtEveryStep(
        {"save the key store",
         [&] {
             fs::remove(data() / "kestrum.gid");
             fs::remove(data() / "kestrum.gid~");
             ResetGroupStoreSession();
             ClearGroupTable();
             ASSERT_EQ(AddGroup(MakeRecord(kIdA, "A"), 0), kGroupAppended);
             ASSERT_EQ(SaveGroupStore(), kStoreSaved);
         },
         [&] {
             ResetGroupStoreSession();
             ClearGroupTable();
             int state = 0;
             if (DecryptGroupStore(state) == kStoreImageReady) {
                 LoadGroupStore();
             }
             ASSERT_EQ(AddGroup(MakeRecord(kIdB, "B"), 0), kGroupAppended);
             // Killed on its way; the check judges what is left.
             (void)SaveGroupStore();
         },
         [&] {
             const auto ids = StoredGroupIds();
             EXPECT_TRUE(ids == before || ids == after);
             for (const std::string& name : Names(data())) {
                 EXPECT_TRUE(name == "kestrum.gid" || name == "kestrum.gid~" || name == "Work" || name == "Zip")
                     << "left in the data folder: " << name;
             }
         }});
}

} // namespace
} // namespace kestrum::core::test
