/*
 * Sends a member key from Work by e-mail. MemberKeyMail checks the name and that a file is there,
 * and shows string 255 if not. It then builds the subject and body from UI strings. Texts the
 * thread code page cannot hold are refused before the MailSender is called, and the sender's code
 * is returned unchanged.
 */
#include "core/keys/member_key_mail.h"

#include "core/keys/member_key_files.h"
#include "platform/code_page.h"
#include "platform/file_ops.h"

namespace kestrum::core {

namespace {

constexpr int kMissingString = 255;
constexpr int kSubjectString = 144;
// The body joins these strings in this order; 145 appears twice.
constexpr int kBodyStrings[] = {145, 189, 190, 145, 197, 198};

// The mail program receives texts in the thread code page: a character it lacks refuses the mail.
[[nodiscard]] bool FitsThreadCodePage(const std::u16string& text) {
    std::string bytes;
    const platform::ToCodePageResult result = platform::ToAnsi(text, '?', bytes);
    // A character that became '?' counts as not fitting, even when the conversion succeeded.
    return result.converted() && !result.usedDefault;
}

} // namespace

int MemberKeyMail(EngineUi& ui, MailSender& sender, const std::u16string& fileName) {
    std::u16string path;
    // IsPlainFileName runs first, so a name starting with '/' never takes MemberKeyWorkPath's
    // full-path branch.
    if (!IsPlainFileName(fileName) || !MemberKeyWorkPath(fileName, path) || !platform::FileExists(path) ||
        platform::IsDirectory(path)) {
        ui.Message(kMissingString, MB_OK | MB_ICONWARNING);
        return kMemberKeyMailMissing;
    }
    const std::u16string subject = ui.Text(kSubjectString);
    std::u16string body;
    for (const int id : kBodyStrings) {
        body += ui.Text(id);
    }
    if (!FitsThreadCodePage(subject) || !FitsThreadCodePage(body)) {
        return kMemberKeyMailTextNotConverted;
    }
    return sender.SendMailWithAttachment(path, subject, body);
}

} // namespace kestrum::core
