// Mailing a member key that WriteMemberKeyForMail left in the Work folder.
#pragma once

#include <string>

#include "core/engine/engine_ui.h"
#include "core/keys/mail_sender.h"

namespace kestrum::core {

enum [[nodiscard]] MemberKeyMailResult : int{
    kMemberKeyMailed = 0,
    kMemberKeyMailMissing = 1, // string 255 has been shown (1 is also the user's cancel)
    kMemberKeyMailTextNotConverted = 2,
    // and the other results of SendMailWithAttachment (90, 91, ...)
};

// Subject string 144, body strings 145, 189, 190, 145, 197, 198; a result below 2 is no error.
[[nodiscard]] int MemberKeyMail(EngineUi& ui, MailSender& sender, const std::u16string& fileName);

} // namespace kestrum::core
