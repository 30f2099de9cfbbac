// How a member key leaves by e-mail: one message with one attached file, handed to the desktop's
// mail program. The front end provides the real sender; tests use a fake.
#pragma once

#include <string>

namespace kestrum::core {

// Results of SendMailWithAttachment with the values the callers have always seen.
enum [[nodiscard]] SendMailResult : int{
    kMailSent = 0, kMailCancelledByUser = 1,
    kNoMailSystem = 90, // no mail program, or the path cannot be handed over
    kMailNoMemory = 91,
    // any other value: the mail program's own failure code
};

class MailSender {
public:
    virtual ~MailSender() = default;

    // Opens the mail program's compose window with the file attached, the subject and the body
    // filled in and no recipient; returns when the window has been dealt with. The texts are
    // ones the thread code page can hold (MemberKeyMail checks that). Shows no message.
    [[nodiscard]] virtual int SendMailWithAttachment(const std::u16string& attachmentPath,
                                                     const std::u16string& subject, const std::u16string& body) = 0;
};

} // namespace kestrum::core
