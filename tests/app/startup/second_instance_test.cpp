// The second-instance rule against a peer that plays the first instance: it holds "Kestrum730" and shows
// dialogs with the first instance's titles.
#include "app/application/second_instance.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <signal.h>

#include "app/application/instance_owner.h"
#include "app/application/kestrum_app.h"
#include "platform/named_mutex.h"
#include "tests/app/startup/startup_test_support.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::app {
namespace {

using test::StartupTest;

struct SecondInstanceCase {
    const char* name;
    std::vector<int> firstInstanceTitles; // the peer's windows, by string number
    int expectedResult;
    int expectedMessage;                          // 0: none
    std::vector<int> firstInstanceTemplates = {}; // more windows, titled with these templates' captions
};

void PrintTo(const SecondInstanceCase& c, std::ostream* out) {
    *out << c.name;
}

QStringList PeerWindows(const std::vector<int>& titles, const std::vector<int>& templates = {}) {
    QStringList args{QStringLiteral("--mutex"), QString::fromStdU16String(std::u16string(kInstanceMutexName))};
    for (const int title : titles) {
        args << QStringLiteral("--window") << StartupTest::Text(title);
    }
    for (const int templateId : templates) {
        args << QStringLiteral("--window") << ui::TemplateText(templateId, "caption");
    }
    return args;
}

class SecondInstanceTest : public StartupTest, public ::testing::WithParamInterface<SecondInstanceCase> {};

TEST_P(SecondInstanceTest, FirstInstanceDecides) {
    const SecondInstanceCase& c = GetParam();
    auto first = StartPeer(PeerWindows(c.firstInstanceTitles, c.firstInstanceTemplates));

    platform::NamedMutex instanceMutex;
    ASSERT_EQ(instanceMutex.Create(kInstanceMutexName, true), platform::MutexCreateResult::kAlreadyExists);
    const int result = HandleSecondInstance(instanceMutex, {.closeMs = 5000, .mutexWaitMs = 20000});

    EXPECT_EQ(result, c.expectedResult);
    const std::vector<QString> expectedTexts =
        c.expectedMessage == 0 ? std::vector<QString>{} : std::vector<QString>{Text(c.expectedMessage)};
    EXPECT_EQ(ShownTexts(), expectedTexts);
    if (c.expectedResult == kGoOnWithStart) {
        // The idle dialog was closed, the first instance has ended and this start owns the mutex.
        EXPECT_EQ(first->Lines(QStringLiteral("result")).size(), 1);
        EXPECT_TRUE(first->WaitForExit());
        EXPECT_TRUE(instanceMutex.owned());
    } else {
        // The first instance keeps its dialogs; this start holds no handle any more.
        EXPECT_TRUE(first->running());
        EXPECT_TRUE(first->Lines(QStringLiteral("result")).isEmpty());
        EXPECT_FALSE(instanceMutex.isOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Titles, SecondInstanceTest,
    ::testing::Values(SecondInstanceCase{"AboutBoxIsClosed", {245}, kGoOnWithStart, 0},
                      SecondInstanceCase{"IdleGroupListIsClosed", {236}, kGoOnWithStart, 0},
                      SecondInstanceCase{"GroupListWithMessageBox", {236, 158}, kEndThisStart, 232},
                      SecondInstanceCase{"GroupListRemoving", {236, 238}, kEndThisStart, 232},
                      SecondInstanceCase{"MemberPassword", {239, 241}, kEndThisStart, 233},
                      SecondInstanceCase{"ValidityTerm", {239, 240}, kEndThisStart, 233},
                      SecondInstanceCase{"LockSettingsLogin", {242, 279}, kEndThisStart, 234},
                      SecondInstanceCase{"LockSettingsFolderSelect", {242, 243}, kEndThisStart, 234},
                      SecondInstanceCase{"TargetsWithMessageBox", {244, 158}, kEndThisStart, 280},
                      // The first row that matches decides: the group list is busy, the about box waits.
                      SecondInstanceCase{"FirstRowDecides", {245, 236, 237}, kEndThisStart, 232},
                      // The group list and the member-key dialogs show their templates' captions
                      // ("Key Management", "Make Member Keys"), the deletion its own ("Delete Key").
                      SecondInstanceCase{"IdleKeyManagementIsClosed", {}, kGoOnWithStart, 0, {136}},
                      SecondInstanceCase{"KeyManagementProDeleting", {}, kEndThisStart, 232, {174, 131}},
                      SecondInstanceCase{"MakeMemberKeysWithMessageBox", {158}, kEndThisStart, 233, {164}},
                      SecondInstanceCase{"IdleMakeMemberKeysProIsClosed", {}, kGoOnWithStart, 0, {175}},
                      SecondInstanceCase{"OnlyAMessageBox", {158}, kEndThisStart, 235},
                      SecondInstanceCase{"NoWindowAtAll", {}, kEndThisStart, 235}),
    [](const ::testing::TestParamInfo<SecondInstanceCase>& info) { return std::string(info.param.name); });

// Only the noted owner's windows count: another process's message box captioned "Kestrum 730" does
// not make the owner's idle group list busy.
TEST_F(StartupTest, SecondStartLooksOnlyAtTheOwnersWindows) {
    struct Case {
        bool noteOwner;
        int expectedResult;
    };
    for (const Case c : {Case{false, kEndThisStart}, Case{true, kGoOnWithStart}}) {
        SCOPED_TRACE(c.noteOwner ? "owner noted" : "no note");
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        auto first = StartPeer(PeerWindows({236}));
        auto other = StartPeer({QStringLiteral("--window"), Text(158)});
        if (c.noteOwner) {
            ASSERT_TRUE(NoteInstanceOwner(first->pid()));
        }
        platform::NamedMutex instanceMutex;
        ASSERT_EQ(instanceMutex.Create(kInstanceMutexName, true), platform::MutexCreateResult::kAlreadyExists);
        EXPECT_EQ(HandleSecondInstance(instanceMutex, {.closeMs = 5000, .mutexWaitMs = 20000}), c.expectedResult);
        // Ended exactly when its idle group list was closed.
        EXPECT_EQ(first->Lines(QStringLiteral("result")).isEmpty(), c.expectedResult == kEndThisStart);
        EXPECT_TRUE(other->running());
        ForgetInstanceOwner(first->pid());
    }
}

// A first instance that answers nothing (here: stopped) must not hold the second start forever.
TEST_F(StartupTest, SecondStartEndsWhenTheFirstInstanceDoesNotAnswer) {
    auto first = StartPeer(PeerWindows({245}));
    ASSERT_EQ(kill(static_cast<pid_t>(first->pid()), SIGSTOP), 0);
    platform::NamedMutex instanceMutex;
    ASSERT_EQ(instanceMutex.Create(kInstanceMutexName, true), platform::MutexCreateResult::kAlreadyExists);
    const int result = HandleSecondInstance(instanceMutex, {.closeMs = 500, .mutexWaitMs = 500});
    kill(static_cast<pid_t>(first->pid()), SIGCONT);
    EXPECT_EQ(result, kEndThisStart);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{Text(235)});
    EXPECT_FALSE(instanceMutex.isOpen());
}

// A handle that owns nothing (a start that only waits, or one ending with a message) is no first
// instance: the mutex is free and this start takes it.
TEST_F(StartupTest, MutexThatNobodyOwnsIsTaken) {
    platform::NamedMutex waiting;
    ASSERT_EQ(waiting.Create(kInstanceMutexName, false), platform::MutexCreateResult::kCreated);
    platform::NamedMutex instanceMutex;
    ASSERT_EQ(instanceMutex.Create(kInstanceMutexName, true), platform::MutexCreateResult::kAlreadyExists);
    EXPECT_EQ(HandleSecondInstance(instanceMutex), kGoOnWithStart);
    EXPECT_TRUE(instanceMutex.owned());
    EXPECT_TRUE(ShownTexts().empty());
}

} // namespace
} // namespace kestrum::app
