// The mail sender against a stand-in xdg-email on PATH that notes its arguments and reads the attached file
// only after the call has returned and the caller's own copy is gone.
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/member_password/xdg_mail_sender.h"
#include "platform/code_page.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

// Notes each argument (NUL-separated), then, in the background, waits for the test's go file and copies
// the attachment it was given. The exit code comes from KESTRUM_MAIL_EXIT.
constexpr char kFakeXdgEmail[] = R"sh(#!/bin/sh
log="$KESTRUM_MAIL_LOG"
: > "$log.args"
for a in "$@"; do printf '%s\0' "$a" >> "$log.args"; done
attach=""
while [ $# -gt 0 ]; do
    if [ "$1" = "--attach" ]; then shift; attach="$1"; fi
    shift
done
(
    n=0
    while [ ! -e "$log.go" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done
    cat "$attach" > "$log.read" 2>/dev/null || : > "$log.unreadable"
    : > "$log.done"
) > /dev/null 2>&1 &
if [ -n "$KESTRUM_MAIL_HOLD" ]; then
    n=0
    while [ ! -e "$log.release" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done
fi
exit "${KESTRUM_MAIL_EXIT:-0}"
)sh";

// The file is read in binary mode, so NUL bytes and the exact content are kept. A missing file
// gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every part ends with a NUL, as the script writes its arguments. For example "a\0\0b\0" gives
// {"a", "", "b"}, so empty arguments survive. Text after the last NUL is dropped.
std::vector<std::string> SplitAtNul(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        if (c == '\0') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return parts;
}

// Polls at most 1000 times at 20 ms intervals, about 20 s in all. The result says whether the file
// exists when the polling stops.
bool WaitForFile(const fs::path& path) {
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(path);
}

class MailSenderTest : public FreshUserTest {
protected:
    // The script becomes xdg-email in a bin folder of its own, executable by the owner. That
    // folder is put first on PATH, so the sender finds it before any other xdg-email. When PATH is
    // unset, /usr/bin:/bin is used so that sh, sleep and cat are still found. KESTRUM_MAIL_LOG
    // tells the script where to write its files.
    void SetUp() override {
        const fs::path bin = user.root() / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-email") << kFakeXdgEmail;
        fs::permissions(bin / "xdg-email", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        user.setEnv("PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        user.setEnv("KESTRUM_MAIL_LOG", log.string());
        // The length 16 keeps the embedded NUL and the bytes after it; building the string from
        // the literal alone would stop at the NUL. The later comparison therefore shows the copy
        // is byte-exact.
        std::ofstream(attachment, std::ios::binary) << std::string("member key\0bytes", 16);
    }

    std::vector<std::string> Arguments() const { return SplitAtNul(ReadAll(log.string() + ".args")); }

    // The script adds .args, .go, .read, .unreadable, .done and .release to this base path.
    const fs::path log = user.root() / "mail";
    const fs::path attachment = user.root() / "Alice.tam";
};

TEST_F(MailSenderTest, TheMailProgramGetsTheTextsAndAPrivateCopyThatOutlivesTheCall) {
    // The locale is saved so the last check can show that the send leaves the process locale as it
    // found it.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    const std::string original = ReadAll(attachment);
    app::XdgMailSender sender;

    EXPECT_EQ(sender.SendMailWithAttachment(platform::FromUtf8(attachment.string()), u"Member key \u00fc",
                                            u"----Kestrum730----\n\nline two"),
              core::kMailSent);
    // Removing the original right after the call means the script's later read can only succeed
    // from the sender's private copy.
    fs::remove(attachment);

    const std::vector<std::string> args = Arguments();
    // The seven arguments are --utf8, --subject with its text, --body with its text, and --attach
    // with a path.
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--subject");
    // The subject arrives as UTF-8 text.
    EXPECT_EQ(args[2], "Member key \xc3\xbc");
    EXPECT_EQ(args[3], "--body");
    EXPECT_EQ(args[4], "----Kestrum730----\n\nline two");
    EXPECT_EQ(args[5], "--attach");
    const fs::path copy = args[6];
    EXPECT_EQ(copy.filename(), "Alice.tam");
    // The copy lives in a subfolder of the private temp folder, so its grandparent is that folder.
    EXPECT_EQ(copy.parent_path().parent_path(), fs::path(platform::ToUtf8(platform::PrivateTempFolder())));
    struct stat folder {};
    ASSERT_EQ(::stat(copy.parent_path().c_str(), &folder), 0);
    // The copy's folder has mode 0700, so only its owner can list or enter it.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The go file releases the script's background reader. Once .done appears, the absence of
    // .unreadable and the equal content show the copy was still there after the call returned.
    std::ofstream(log.string() + ".go") << "";
    ASSERT_TRUE(WaitForFile(log.string() + ".done"));
    EXPECT_FALSE(fs::exists(log.string() + ".unreadable"));
    EXPECT_EQ(ReadAll(log.string() + ".read"), original);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
}

struct ExitCase {
    const char* name;
    std::string exitCode;
    int result;
};

// The script's exit code decides the result: 0 gives kMailSent, 3 gives kNoMailSystem and 4 gives
// kMailFailed.
TEST_F(MailSenderTest, TheMailProgramsEndGivesTheResult) {
    const ExitCase cases[] = {
        {"Success", "0", core::kMailSent},
        {"NoToolForTheDesktop", "3", core::kNoMailSystem},
        {"ActionFailed", "4", app::kMailFailed},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        user.setEnv("KESTRUM_MAIL_EXIT", c.exitCode);
        app::XdgMailSender sender;
        EXPECT_EQ(sender.SendMailWithAttachment(platform::FromUtf8(attachment.string()), u"s", u"b"), c.result);
        // The go file lets this round's background reader finish at once instead of after its 400
        // × 0.05 s wait.
        std::ofstream(log.string() + ".go") << "";
    }
}

// Some mail programs keep xdg-email running until they close: the wait keeps the interface alive and the
// result is what the program's end says, not "sent" because time ran on.
TEST_F(MailSenderTest, AMailProgramStillOpenKeepsTheInterfaceAliveAndIsNotClaimed) {
    // With KESTRUM_MAIL_HOLD set, the script's foreground waits for the .release file before it
    // exits.
    user.setEnv("KESTRUM_MAIL_HOLD", "1");
    for (const auto& [exitCode, expected] :
         {std::pair{"0", int{core::kMailSent}}, std::pair{"4", int{app::kMailFailed}}}) {
        SCOPED_TRACE(exitCode);
        user.setEnv("KESTRUM_MAIL_EXIT", exitCode);
        // The release file left by the previous round is removed, so the script holds again in
        // this round.
        fs::remove(log.string() + ".release");
        int ticks = 0;
        QTimer timer;
        // The timer fires only if the event loop runs while the sender waits, so the tick count
        // shows whether the interface stayed responsive.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The interface answers while the mail program is open; then the user closes it.
            if (++ticks == 5) {
                std::ofstream(log.string() + ".release") << "";
            }
        });
        // At 30 ms per tick, the fifth tick writes the release file after about 150 ms.
        timer.start(30);
        app::XdgMailSender sender;
        EXPECT_EQ(sender.SendMailWithAttachment(platform::FromUtf8(attachment.string()), u"s", u"b"), expected);
        // At least five ticks mean events were processed during the wait, and the result was only
        // taken after the release let the script end with its exit code.
        EXPECT_GE(ticks, 5);
        std::ofstream(log.string() + ".go") << "";
    }
}

// Only mail- folders older than a day are removed. The 25-hour-old mail- folder goes, while the
// 2-hour-old one stays; the other- folder also stays, even though it is 48 hours old.
TEST_F(MailSenderTest, CopiesADayOldGoAtStartUpAndNewerOnesStay) {
    const fs::path temp = platform::ToUtf8(platform::PrivateTempFolder());
    const auto makeFolder = [&](const std::string& name, std::chrono::hours age) {
        fs::create_directories(temp / name);
        std::ofstream(temp / name / "Alice.tam") << "copy";
        // The folder's time is set after its file is written, because writing the file would
        // otherwise renew the folder's time.
        fs::last_write_time(temp / name, fs::file_time_type::clock::now() - age);
    };
    makeFolder("mail-old111", std::chrono::hours(25));
    makeFolder("mail-new222", std::chrono::hours(2));
    makeFolder("other-old333", std::chrono::hours(48));
    app::RemoveOldMailCopies();
    EXPECT_FALSE(fs::exists(temp / "mail-old111"));
    EXPECT_TRUE(fs::exists(temp / "mail-new222" / "Alice.tam"));
    EXPECT_TRUE(fs::exists(temp / "other-old333" / "Alice.tam"));
}

// PATH names only an empty folder, so no xdg-email is found and the result is kNoMailSystem.
TEST_F(MailSenderTest, WithoutAMailProgramTheResultIsNinety) {
    const fs::path empty = user.root() / "empty";
    fs::create_directories(empty);
    user.setEnv("PATH", empty.string());
    app::XdgMailSender sender;
    EXPECT_EQ(sender.SendMailWithAttachment(platform::FromUtf8(attachment.string()), u"s", u"b"), core::kNoMailSystem);
    // The copy that no program will read is gone again.
    const fs::path temp = platform::ToUtf8(platform::PrivateTempFolder());
    // An empty private temp folder shows that both the unread copy and its folder were removed.
    EXPECT_TRUE(fs::is_empty(temp));
}

// A missing attachment gives kMailAttachmentNotFound. No .args file is written, so the script
// never ran.
TEST_F(MailSenderTest, AMissingAttachmentStartsNothing) {
    app::XdgMailSender sender;
    EXPECT_EQ(sender.SendMailWithAttachment(platform::FromUtf8((user.root() / "gone.tam").string()), u"s", u"b"),
              app::kMailAttachmentNotFound);
    EXPECT_FALSE(fs::exists(log.string() + ".args"));
}

// The free function takes narrow texts. They are read in the current ANSI code page and handed on
// as UTF-8.
TEST_F(MailSenderTest, EightBitTextsAreReadInTheAnsiCodePage) {
    const struct {
        unsigned codePage;
        std::string subject;
        std::string utf8;
    } cases[] = {
        {1252,
         "Schl\xfc"
         "ssel",
         "Schl\xc3\xbc"
         "ssel"},
        {932, "\x82\xa0\x83\x4c\x81\x5b", "\xe3\x81\x82\xe3\x82\xad\xe3\x83\xbc"},
    };
    for (const auto& c : cases) {
        // The code pages are set for this round only and restored when pages goes out of scope.
        platform::ScopedCodePages pages(c.codePage, c.codePage == 932 ? 932 : 850);
        EXPECT_EQ(app::SendMailWithAttachment(platform::FromUtf8(attachment.string()), c.subject, "body"),
                  core::kMailSent);
        const std::vector<std::string> args = Arguments();
        ASSERT_EQ(args.size(), 7u);
        // The subject is the third argument, after --utf8 and --subject.
        EXPECT_EQ(args[2], c.utf8);
        std::ofstream(log.string() + ".go") << "";
    }
}

} // namespace
} // namespace kestrum::test
