// The mail sender of the desktop: xdg-email opens the user's mail program with the subject, the body and
// one attached file, and no recipient. The mail program gets a private copy of the file that stays after
// the call, so the caller may delete its own copy at once; copies a day old go at the next start.
#pragma once

#include <string>
#include <string_view>

#include "core/keys/mail_sender.h"

namespace kestrum::app {

enum XdgMailResult : int {
    kMailFailed = 2,              // the mail program reported a failure, or the copy could not be made
    kMailAttachmentNotFound = 11, // the file to attach is not a readable file
    kMailStillOpen = 12,          // the run ended while the mail program still had the message open
};

class XdgMailSender final : public core::MailSender {
public:
    // `program` is looked up on PATH.
    explicit XdgMailSender(std::string program = "xdg-email") : program_(std::move(program)) {}

    // core::kMailSent once the mail program has taken the message (xdg-email ended with success); until then
    // it waits, the user interface working on. core::kNoMailSystem when no mail program can be started (or
    // the private folder is refused); kMailAttachmentNotFound; kMailFailed; kMailStillOpen.
    int SendMailWithAttachment(const std::u16string& attachmentPath, const std::u16string& subject,
                               const std::u16string& body) override;

private:
    std::string program_;
};

// Removes the private copies made for mail programs a day ago or earlier (at start-up: by then the mail
// program has long read them).
void RemoveOldMailCopies();

// The same with the subject and body as 8-bit texts in the ANSI code page.
int SendMailWithAttachment(const std::u16string& attachmentPath, std::string_view subject, std::string_view body);

} // namespace kestrum::app
