/*
 * Checks that mailing a member key hands the work-folder copy to the mail sender with its subject
 * and body texts, and returns the sender's answer unchanged. It also checks that a missing name, a
 * name that climbs out of the work folder, or a text the code pages cannot hold stops the mail
 * before anything is sent.
 */
#include <gtest/gtest.h>

#include "core/keys/member_key_files.h"
#include "core/keys/member_key_mail.h"
#include "core/keys/member_key_writer.h"
#include "platform/code_page.h"
#include "tests/core/keys/keys_fixture.h"

namespace kestrum::core::test {
namespace {

// Records each send, noting whether the attachment file existed at that moment, and returns the
// answer the test set.
class FakeMailSender : public MailSender {
public:
    struct Mail {
        std::u16string path, subject, body;
        bool attachmentPresent = false;
    };
    int SendMailWithAttachment(const std::u16string& path, const std::u16string& subject,
                               const std::u16string& body) override {
        mails.push_back({path, subject, body, fs::exists(platform::ToUtf8(path))});
        return answer;
    }
    int answer = kMailSent;
    std::vector<Mail> mails;
};

TEST_F(KeysTest, MailAttachesTheWorkCopyWithItsTexts) {
    ASSERT_EQ(WriteMemberKeyForMail(MakeRecord(IdFor(1)), 0, {}, {}, u"gamma.tam", PasswordBytes{}), kMemberKeyWritten);
    // Every answer, whether sent or not, comes back as the result, and the UI shows nothing for
    // any of them.
    for (const int answer : {0, 1, 90, 26}) {
        SCOPED_TRACE(answer);
        FakeMailSender sender;
        sender.answer = answer;
        EXPECT_EQ(MemberKeyMail(ui, sender, u"gamma.tam"), answer);
        ASSERT_EQ(sender.mails.size(), 1u);
        EXPECT_EQ(sender.mails[0].path, U(work() / "gamma.tam"));
        EXPECT_TRUE(sender.mails[0].attachmentPresent);
        EXPECT_EQ(sender.mails[0].subject, u"[144]");
        EXPECT_EQ(sender.mails[0].body, u"[145][189][190][145][197][198]");
    }
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(KeysTest, MailRefusals) {
    FakeMailSender sender;
    EXPECT_EQ(MemberKeyMail(ui, sender, u"none.tam"), kMemberKeyMailMissing);
    EXPECT_EQ(MemberKeyMail(ui, sender, u"../escape.tam"), kMemberKeyMailMissing);
    EXPECT_EQ(ui.MessageIds(), (std::vector<int>{255, 255}));

    ASSERT_EQ(WriteMemberKeyForMail(MakeRecord(IdFor(1)), 0, {}, {}, u"delta.tam", PasswordBytes{}), kMemberKeyWritten);
    // Under these Western code pages the Japanese text set for 190 cannot be converted, so the
    // mail is refused before the sender is called.
    platform::ScopedCodePages western(1252, 437);
    ui.SetText(190, u"\u65e5\u672c\u8a9e");
    EXPECT_EQ(MemberKeyMail(ui, sender, u"delta.tam"), kMemberKeyMailTextNotConverted);
    EXPECT_TRUE(sender.mails.empty());
}

} // namespace
} // namespace kestrum::core::test
