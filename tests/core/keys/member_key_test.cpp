/*
 * Tests writing member keys to the desktop or the work folder, checking their raw images, and
 * importing them through a fake engine UI. Helpers build an unsealed image, recompute its digest
 * after a byte is changed so that only the targeted check fails, and describe the record a
 * receiver's table should hold. Import tests queue password answers on the fake UI, then compare
 * the result code, the dialogs and messages shown, the group table and the work folder. Date
 * checks run under a fixed clock and UTC, and write failures are forced with scoped faults.
 */
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "core/cipher/sha256.h"
#include "core/format/sealed_container.h"
#include "core/keys/member_key_check.h"
#include "core/keys/member_key_files.h"
#include "core/keys/member_key_image.h"
#include "core/keys/member_key_import.h"
#include "core/keys/member_key_writer.h"
#include "platform/clock.h"
#include "tests/core/keys/keys_fixture.h"

namespace kestrum::core::test {
namespace {

using kestrum::test::FakeEngineUi;

// Copies the text into a zeroed array, so every byte after the text stays zero.
PasswordBytes Password(std::string_view text) {
    PasswordBytes bytes{};
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

// Recomputes SHA-256 over the bytes before kMemberKeyDigestOffset and stores it at that offset, so
// an edited image gets past the digest check and reaches the check the edit aims at.
void Redigest(std::string& image) {
    Sha256Digest(reinterpret_cast<const std::uint8_t*>(image.data()), static_cast<std::int32_t>(kMemberKeyDigestOffset),
                 reinterpret_cast<std::uint8_t*>(image.data() + kMemberKeyDigestOffset));
}

// Copies the built image into a string so cases can change, cut or extend its bytes.
std::string ImageBytes(const GroupRecord& source, std::uint32_t authority, GroupDate a, GroupDate b) {
    const MemberKeyImage image = BuildMemberKeyImage(source, authority, a, b);
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// What the receiver's table holds after registering a member key of `source`.
GroupRecord Registered(const GroupRecord& source, std::uint32_t authority, GroupDate a, GroupDate b) {
    // Only these fields are set and the rest stay default, the remark among them, so an equal
    // comparison also shows that a source's remark is not carried over and that the received
    // password flag is 1.
    GroupRecord r;
    r.version = source.version;
    r.authority = authority;
    r.idLength = source.idLength;
    r.groupId = source.groupId;
    r.dateA = a;
    r.dateB = b;
    r.name = source.name;
    r.passwordFlag = 1;
    return r;
}

// Keeps the calls of one kind, in the order they were made.
std::vector<FakeEngineUi::Call> CallsOf(const FakeEngineUi& ui, FakeEngineUi::Kind kind) {
    std::vector<FakeEngineUi::Call> calls;
    for (const auto& call : ui.calls()) {
        if (call.kind == kind) {
            calls.push_back(call);
        }
    }
    return calls;
}

// Builds noon of the given day with timegm, which reads the fields as UTC; the tests that use it
// also set the zone to UTC, so the local date is that same day.
std::time_t UtcMoment(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    return timegm(&tm);
}

TEST(MemberKeyTransfer, KeyMadeOnDesktopRegistersInAnotherUsersFreshStore) {
    const GroupRecord source = RecordWithRemark(3, "Alpha", "kept at home only");
    const PasswordBytes password = Password("secret");
    std::string tam;
    {
        // The maker's user lives only in this block, so the receiver below starts with its own
        // fresh folders and only the copied bytes cross over.
        kestrum::test::FreshUser maker;
        ClearGroupTable();
        ASSERT_EQ(AddGroup(source, 0), kGroupAppended);
        FakeEngineUi ui;
        ASSERT_EQ(WriteMemberKeyToDesktop(ui, source, kAuthorityMember, {}, {}, u"alpha.tam", password),
                  kMemberKeyWritten);
        tam = ReadFile(maker.desktop() / "alpha.tam");
        // Writing to the desktop leaves no work copy behind.
        EXPECT_TRUE(Names(maker.dataHome() / "Kestrum/Work").empty());
        EXPECT_EQ(Names(maker.desktop()), std::vector<std::string>{"alpha.tam"});
        EXPECT_TRUE(ui.calls().empty());
    }
    // The table is emptied again so the receiver does not already hold the group, which would
    // refuse the import.
    ClearGroupTable();

    kestrum::test::FreshUser receiver;
    EXPECT_EQ(tam.size(), kMemberKeyFileBytes);
    EXPECT_EQ(tam.substr(0, 4), "Qzvc");
    const fs::path path = receiver.desktop() / "alpha.tam";
    WriteBytes(path, tam);
    FakeEngineUi ui;
    // Queues one OK answer with the maker's password for the single password dialog the import
    // must show.
    ui.AnswerMemberPassword(IDOK, password);
    ImportWorkRecord work;
    ASSERT_EQ(ImportMemberKey(ui, work, U(path)), kImportRegistered);

    ASSERT_EQ(CountUsedSlots(), 1u);
    EXPECT_EQ(TheGroupTable()[0], Registered(source, kAuthorityMember, {}, {}));
    const auto asked = CallsOf(ui, FakeEngineUi::Kind::MemberPassword);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, 2);
    EXPECT_TRUE(CallsOf(ui, FakeEngineUi::Kind::Message).empty());
    // The import reads the key where it lies and leaves no copy in the receiver's work folder.
    EXPECT_TRUE(Names(receiver.dataHome() / "Kestrum/Work").empty());
    ClearGroupTable();
}

// The authority and both dates given to the writer, not those of the source record, are what the
// receiver registers; DeleteWorkCopy then empties the work folder.
TEST_F(KeysTest, MailCopyCarriesTheGivenAuthorityAndDates) {
    const GroupRecord source = RecordWithRemark(4, "Beta", "remark stays here");
    const PasswordBytes password = Password("pw");
    const GroupDate a{2031, 2, 3};
    const GroupDate b{2032, 4, 5};
    ASSERT_EQ(WriteMemberKeyForMail(source, kAuthorityAdministrator, a, b, u"beta.tam", password), kMemberKeyWritten);
    EXPECT_EQ(ReadFile(work() / "beta.tam").size(), kMemberKeyFileBytes);
    EXPECT_EQ(Names(work()), std::vector<std::string>{"beta.tam"});

    ui.AnswerMemberPassword(IDOK, password);
    ImportWorkRecord record;
    ASSERT_EQ(ImportMemberKey(ui, record, U(work() / "beta.tam")), kImportRegistered);
    ASSERT_EQ(CountUsedSlots(), 1u);
    EXPECT_EQ(TheGroupTable()[0], Registered(source, kAuthorityAdministrator, a, b));

    DeleteWorkCopy(u"beta.tam");
    EXPECT_TRUE(Names(work()).empty());
}

TEST_F(KeysTest, GroupIdNeverReachesAFileInClear) {
    const GroupRecord source = MakeRecord(IdFor(12), "Twelve");
    const PasswordBytes password = Password("pw");
    // ClearCopiesDuring searches every regular file under the user's root before each counted file
    // operation and once at the end. An empty set therefore means the group ID text never sat in
    // any file there, not even between steps.
    EXPECT_TRUE(ClearCopiesDuring(user.root(), std::string(GroupIdText(source)), [&] {
                    ASSERT_EQ(WriteMemberKeyToDesktop(ui, source, kAuthorityMember, {}, {}, u"t.tam", password),
                              kMemberKeyWritten);
                    ASSERT_EQ(WriteMemberKeyForMail(source, kAuthorityMember, {}, {}, u"m.tam", password),
                              kMemberKeyWritten);
                    ui.AnswerMemberPassword(IDOK, password);
                    ImportWorkRecord record;
                    ASSERT_EQ(ImportMemberKey(ui, record, U(user.desktop() / "t.tam")), kImportRegistered);
                }).empty());
    // The import still registers the right ID, so the ID is carried, just never in clear.
    EXPECT_EQ(GroupIdText(TheGroupTable()[0]), GroupIdText(source));
    EXPECT_EQ(Names(work()), std::vector<std::string>{"m.tam"});
    EXPECT_EQ(Names(user.desktop()), std::vector<std::string>{"t.tam"});
}

TEST_F(KeysTest, RefusedImportsLeaveTableAndWorkFolder) {
    const GroupRecord source = MakeRecord(IdFor(9), "Alpha");
    const PasswordBytes right = Password("right");
    ui.SetText(259, u"This group already exists.\nGroup Name: %s");

    struct Case {
        const char* name;
        bool holdGroup;
        std::optional<int> passwordAnswer; // none: no dialog may appear
        PasswordBytes typed;
        std::function<void(std::string&)> damage;
        int result;
        std::vector<std::u16string> messages;
        bool handedAsLink = false; // a link at the name leads to the whole member key
    };
    // Each case starts from a fresh key, changed or not, and must leave the table and the work
    // folder as they were. A queued answer means exactly one password dialog is expected; no
    // answer means none.
    const Case cases[] = {
        {"group already held",
         true,
         IDOK,
         right,
         nullptr,
         kImportRefused,
         {u"This group already exists.\nGroup Name: Alpha"}},
        {"wrong password", false, IDOK, Password("wrong"), nullptr, kImportWrongPassword, {}},
        {"password dialog cancelled", false, IDCANCEL, {}, nullptr, kImportCancelled, {}},
        {"not a member key",
         false,
         std::nullopt,
         {},
         [](std::string& tam) { tam[0] = 'X'; },
         kImportNotOpened,
         {u"[256]"}},
        {"empty file", false, std::nullopt, {}, [](std::string& tam) { tam.clear(); }, kImportNotOpened, {u"[256]"}},
        // A whole member key with a large tail: refused from its size, without a password asked.
        {"larger than a member key",
         false,
         std::nullopt,
         {},
         [](std::string& tam) { tam.append(4 * 1024 * 1024, '\0'); },
         kImportNotOpened,
         {u"[256]"}},
        {"a link at the name", false, std::nullopt, {}, nullptr, kImportRefused, {u"[468]"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearGroupTable();
        // A new key is written on each pass, so one case's damage never reaches the next.
        ASSERT_EQ(WriteMemberKeyForMail(source, kAuthorityMember, {}, {}, u"k.tam", right), kMemberKeyWritten);
        std::string tam = ReadFile(work() / "k.tam");
        // The work copy is removed at once, so any file found in the work folder later came from
        // the import.
        DeleteWorkCopy(u"k.tam");
        if (c.damage) {
            c.damage(tam);
        }
        const fs::path path = docs / "k.tam";
        // Removes the previous case's file or link at this name, because create_symlink fails when
        // the name already exists.
        fs::remove(path);
        WriteBytes(c.handedAsLink ? docs / "elsewhere.tam" : path, tam);
        if (c.handedAsLink) {
            fs::create_symlink(docs / "elsewhere.tam", path);
        }
        // The held-group case still expects the password dialog, so the held check follows the
        // dialog.
        if (c.holdGroup) {
            ASSERT_EQ(AddGroup(source, 0), kGroupAppended);
        }
        // The snapshot is taken after any AddGroup, so the comparison below shows that the import
        // itself changed nothing.
        const GroupTable before = TheGroupTable();

        FakeEngineUi one;
        // Each case gets its own fake UI, so calls and answers never carry over; text 259 is set
        // so the held-group message shows the name filled in at %s.
        one.SetText(259, u"This group already exists.\nGroup Name: %s");
        if (c.passwordAnswer) {
            one.AnswerMemberPassword(*c.passwordAnswer, c.typed);
        }
        ImportWorkRecord record;
        EXPECT_EQ(ImportMemberKey(one, record, U(path)), c.result);

        EXPECT_EQ(CallsOf(one, FakeEngineUi::Kind::MemberPassword).size(), c.passwordAnswer ? 1u : 0u);
        std::vector<std::u16string> shown;
        for (const auto& call : CallsOf(one, FakeEngineUi::Kind::Message)) {
            shown.push_back(call.text);
            EXPECT_EQ(call.flags, MB_OK | MB_ICONWARNING);
            EXPECT_EQ(call.captionId, kCaptionString);
        }
        EXPECT_EQ(shown, c.messages);
        EXPECT_TRUE(TheGroupTable() == before);
        EXPECT_TRUE(Names(work()).empty());
    }
}

TEST_F(KeysTest, CheckerCodesInOrder) {
    platform::ScopedTimeZone utc("UTC0");
    platform::ScopedFakeClock clock(UtcMoment(2024, 6, 15));
    const GroupRecord source = MakeRecord(IdFor(5), "Five");
    const GroupDate past{2024, 6, 1};
    const GroupDate future{2024, 7, 1};
    // Date fields of 9999 are the relative form, which passes only with the free authority kinds.
    const GroupDate relative{9999, 9999, 9999};

    struct Case {
        const char* name;
        std::uint32_t authority;
        GroupDate a, b;
        std::function<void(std::string&)> change; // the digest is made again afterwards
        bool redigest;
        bool holdGroup;
        int code;
        std::uint32_t relativeFlag;
    };
    const auto poke = [](std::size_t at, char value) { return [=](std::string& s) { s[at] = value; }; };
    // Byte 3 is in the tag, byte 14 holds the ID length, byte 60 (4 + 14 + 42) must end a 42-byte
    // ID, and byte 266 is covered by the digest. The 298- and 300-byte cases cut and extend a
    // 299-byte image. Authorities 0, 0x80, 0xC0, 0x20 and 0xE0 pass, and only the last two set
    // relativeDates; 0x10 and 0x120 fail. Here a key counts as expired only when both dates are
    // set and before the fixed clock.
    const Case cases[] = {
        {"member", 0, {}, {}, nullptr, true, false, kMemberKeyValid, 0},
        {"administrator", 0xC0, {}, {}, nullptr, true, false, kMemberKeyValid, 0},
        {"authority 0x80", 0x80, {}, {}, nullptr, true, false, kMemberKeyValid, 0},
        {"free kind, relative dates", 0x20, relative, relative, nullptr, true, false, kMemberKeyValid, 1},
        {"free kind 0xE0, set dates", 0xE0, future, future, nullptr, true, false, kMemberKeyValid, 1},
        {"authority 0x10", 0x10, {}, {}, nullptr, true, false, kMemberKeyBadAuthority, 0},
        {"authority 0x120", 0x120, {}, {}, nullptr, true, false, kMemberKeyBadAuthority, 0},
        {"tag", 0, {}, {}, poke(3, 's'), true, false, kMemberKeyBroken, 0},
        {"ID length 42", 0, {}, {}, poke(14, 42), true, false, kMemberKeyBadIdLength, 0},
        {"ID not ended at byte 42", 0, {}, {}, poke(4 + 14 + 42, 'x'), true, false, kMemberKeyBadIdLength, 0},
        {"group held", 0, {}, {}, nullptr, true, true, kMemberKeyGroupHeld, 0},
        {"both dates passed", 0, past, past, nullptr, true, false, kMemberKeyExpired, 0},
        {"date A passed, no date B", 0, past, {}, nullptr, true, false, kMemberKeyValid, 0},
        {"date A passed, date B ahead", 0, past, future, nullptr, true, false, kMemberKeyValid, 0},
        {"month 13", 0, {2024, 13, 1}, {}, nullptr, true, false, kMemberKeyBroken, 0},
        {"relative dates on an ordinary key", 0, relative, relative, nullptr, true, false, kMemberKeyBroken, 0},
        {"last record byte altered", 0, {}, {}, poke(266, 1), false, false, kMemberKeyDigestMismatch, 0},
        {"298 bytes", 0, {}, {}, [](std::string& s) { s.pop_back(); }, false, false, kMemberKeyBroken, 0},
        {"300 bytes", 0, {}, {}, [](std::string& s) { s.push_back(0); }, false, false, kMemberKeyBroken, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearGroupTable();
        if (c.holdGroup) {
            ASSERT_EQ(AddGroup(MakeRecord(IdFor(5), "Held five"), 0), kGroupAppended);
        }
        std::string image = ImageBytes(source, c.authority, c.a, c.b);
        if (c.change) {
            c.change(image);
        }
        // Cases that test the digest or the size skip this step.
        if (c.redigest) {
            Redigest(image);
        }
        ImportWorkRecord record;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
        EXPECT_EQ(CheckMemberKeyImage(record, std::span<const std::uint8_t>(bytes, image.size())), c.code);
        // relativeDates is 1 only in the passing free-kind cases, as the table of cases expects.
        EXPECT_EQ(record.relativeDates, c.relativeFlag);
        if (c.holdGroup) {
            // existingName gives the held group's name from the table, not the name in the key.
            EXPECT_EQ(record.existingName, u"Held five");
        }
    }
}

TEST_F(KeysTest, ErrorMessagesByCode) {
    ui.SetText(259, u"Exists: %s!");
    // Nine codes give six messages, so three of them show nothing; 259 is the only text set, and
    // its %s takes the name passed in.
    for (int code = 0; code <= 8; ++code) {
        ShowMemberKeyError(ui, code, u"Name");
    }
    std::vector<std::u16string> shown;
    for (const auto& call : ui.calls()) {
        shown.push_back(call.text);
        EXPECT_EQ(call.flags, MB_OK | MB_ICONWARNING);
        EXPECT_EQ(call.captionId, kCaptionString);
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"[256]", u"[257]", u"[258]", u"Exists: Name!", u"[260]", u"[261]"}));
}

TEST_F(KeysTest, FreeKeyWithRelativeDatesGetsImportDayPlus30) {
    struct Case {
        int year, month, day;
        GroupDate expected;
    };
    // Relative dates become the import day plus 30: 31 January 2023 gives 2 March, 31 January in
    // leap 2024 gives 1 March, and 15 December 2024 crosses into 14 January 2025.
    const Case cases[] = {{2023, 1, 31, {2023, 3, 2}}, {2024, 1, 31, {2024, 3, 1}}, {2024, 12, 15, {2025, 1, 14}}};
    platform::ScopedTimeZone utc("UTC0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        platform::ScopedFakeClock clock(UtcMoment(c.year, c.month, c.day));
        ClearGroupTable();
        // A key sealed without a password and with password flag 0 opens without the dialog.
        std::string image = ImageBytes(MakeRecord(IdFor(6), "Free"), 0x20, {9999, 9999, 9999}, {9999, 9999, 9999});
        // Byte kImageTagSize + 247 is cleared before Redigest, because the digest covers it.
        image[kImageTagSize + 247] = 0;
        Redigest(image);
        CipherContext context;
        std::vector<std::uint8_t> sealed;
        ASSERT_EQ(SealContainerBytes(context,
                                     std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()),
                                     PasswordBytes{}, sealed),
                  kSealContainerDone);
        WriteBytes(docs / "free.tam", sealed);

        FakeEngineUi quiet;
        ImportWorkRecord record;
        ASSERT_EQ(ImportMemberKey(quiet, record, U(docs / "free.tam")), kImportRegistered);
        EXPECT_TRUE(quiet.calls().empty());
        ASSERT_EQ(CountUsedSlots(), 1u);
        EXPECT_EQ(TheGroupTable()[0].dateA, c.expected);
        EXPECT_EQ(TheGroupTable()[0].dateB, c.expected);
        EXPECT_EQ(TheGroupTable()[0].authority, 0x20u);
    }
}

TEST_F(KeysTest, FullTableRefusesBeforeAnyDialog) {
    const GroupRecord source = MakeRecord(IdFor(2000), "New");
    ASSERT_EQ(WriteMemberKeyForMail(source, 0, {}, {}, u"n.tam", Password("pw")), kMemberKeyWritten);
    // The key is moved out of the work folder first, so the final check proves that the refused
    // import leaves nothing there.
    fs::copy_file(work() / "n.tam", docs / "n.tam");
    DeleteWorkCopy(u"n.tam");
    for (int i = 0; i < static_cast<int>(kGroupTableSlots); ++i) {
        ASSERT_EQ(AddGroup(MakeRecord(IdFor(i)), 0), kGroupAppended);
    }
    ui.AnswerMemberPassword(IDOK, Password("pw"));
    ImportWorkRecord record;
    EXPECT_EQ(ImportMemberKey(ui, record, U(docs / "n.tam")), kImportTableFull);
    // A password answer was queued, yet no dialog appears, because a full table is refused first.
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(CountUsedSlots(), kGroupTableSlots);
    EXPECT_TRUE(Names(work()).empty());
}

TEST_F(KeysTest, FailedSealLeavesOldDesktopKeyAndNoPartialFile) {
    struct Case {
        const char* name;
        platform::FaultPoint point;
        std::uint64_t after;
    };
    const Case cases[] = {{"container write fails", platform::FaultPoint::Write, 40},
                          {"rename into place fails", platform::FaultPoint::Rename, 0}};
    const GroupRecord source = MakeRecord(IdFor(8), "Eight");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An older key sits at the target name on each pass; a failed write or rename must leave
        // it byte for byte and add no other file.
        WriteBytes(user.desktop() / "eight.tam", std::string("an older member key"));
        {
            // The fault is armed only inside this block, so the checks after it run without
            // faults.
            platform::ScopedFault fault(c.point, c.after);
            EXPECT_EQ(WriteMemberKeyToDesktop(ui, source, 0, {}, {}, u"eight.tam", Password("pw")),
                      kMemberKeyNotWritten);
        }
        EXPECT_EQ(Names(user.desktop()), std::vector<std::string>{"eight.tam"});
        EXPECT_EQ(ReadFile(user.desktop() / "eight.tam"), "an older member key");
        EXPECT_TRUE(Names(work()).empty());
    }
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(KeysTest, DesktopPathTooLongShowsItsMessage) {
    // A name of kMaxPath units plus the extension cannot fit the path limit, so the writer shows
    // text 295 and creates nothing.
    const std::u16string name(platform::kMaxPath, u'n');
    EXPECT_EQ(WriteMemberKeyToDesktop(ui, MakeRecord(IdFor(1)), 0, {}, {}, name + u".tam", Password("pw")),
              kMemberKeyNotWritten);
    ASSERT_EQ(ui.MessageIds(), std::vector<int>{295});
    EXPECT_EQ(ui.calls()[0].flags, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(Names(user.desktop()).empty());
}

} // namespace
} // namespace kestrum::core::test
