/*
 * Answers the engine's questions from per-kind queues the test fills, with a fixed default per
 * question when a queue is empty. Every question and message is appended to calls_ in call order.
 * Message and MessageText share one queue and default to the button the flags mark as default. The
 * password question copies queued bytes only on IDOK.
 */
#include "tests/support/fake_engine_ui.h"

#include <string>

namespace kestrum::test {

namespace {

// Maps the button set and default-button bits to an answer. MB_YESNO with MB_DEFBUTTON2 gives
// IDNO, MB_OKCANCEL without it gives IDOK, and any other button set gives IDOK.
int DefaultAnswer(unsigned flags) {
    const unsigned buttons = flags & core::kMbButtonsMask;
    const bool second = (flags & core::kMbDefaultMask) == core::MB_DEFBUTTON2;
    switch (buttons) {
    case core::MB_OKCANCEL:
        return second ? core::IDCANCEL : core::IDOK;
    case core::MB_YESNO:
    case core::MB_YESNOCANCEL:
        return second ? core::IDNO : core::IDYES;
    default:
        return core::IDOK;
    }
}

} // namespace

int FakeEngineUi::Take(std::deque<int>& queue, int fallback) {
    if (queue.empty()) {
        return fallback;
    }
    const int answer = queue.front();
    queue.pop_front();
    return answer;
}

std::vector<int> FakeEngineUi::MessageIds() const {
    std::vector<int> ids;
    for (const Call& call : calls_) {
        if (call.kind == Kind::Message) {
            ids.push_back(call.id);
        }
    }
    return ids;
}

// Unset ids answer their number in brackets, so 42 gives [42]; the ASCII digits widen one to one
// into char16_t.
std::u16string FakeEngineUi::Text(int id) {
    const auto found = texts_.find(id);
    if (found != texts_.end()) {
        return found->second;
    }
    const std::string digits = std::to_string(id);
    return u"[" + std::u16string(digits.begin(), digits.end()) + u"]";
}

int FakeEngineUi::Message(int id, unsigned flags, int captionId) {
    Call call;
    call.kind = Kind::Message;
    call.id = id;
    call.flags = flags;
    call.captionId = captionId;
    call.text = Text(id);
    // The default is computed on every call but used only when no queued answer is left.
    call.answer = Take(messageAnswers_, DefaultAnswer(flags));
    calls_.push_back(call);
    return call.answer;
}

int FakeEngineUi::MessageText(const std::u16string& text, unsigned flags, int captionId) {
    Call call;
    call.kind = Kind::Message;
    call.flags = flags;
    call.captionId = captionId;
    call.text = text;
    call.answer = Take(messageAnswers_, DefaultAnswer(flags));
    calls_.push_back(call);
    return call.answer;
}

// Without a queued answer, the overwrite question is cancelled.
int FakeEngineUi::ConfirmOverwrite() {
    Call call;
    call.kind = Kind::ConfirmOverwrite;
    call.answer = Take(overwriteAnswers_, core::IDCANCEL);
    calls_.push_back(call);
    return call.answer;
}

void FakeEngineUi::ShowConvertedNames(const std::u16string& text, core::DialogRole role) {
    Call call;
    call.kind = Kind::ConvertedNames;
    call.text = text;
    call.role = role;
    calls_.push_back(call);
}

int FakeEngineUi::ConfirmUnlockInstead() {
    Call call;
    call.kind = Kind::ConfirmUnlockInstead;
    call.answer = Take(unlockAnswers_, core::IDCANCEL);
    calls_.push_back(call);
    return call.answer;
}

void FakeEngineUi::WarnIgnoredExtension(const std::u16string& fileName, core::DialogRole role) {
    Call call;
    call.kind = Kind::IgnoredExtension;
    call.text = fileName;
    call.role = role;
    calls_.push_back(call);
}

int FakeEngineUi::ChooseMixedAction(core::DialogRole role) {
    Call call;
    call.kind = Kind::MixedAction;
    call.role = role;
    call.answer = Take(mixedAnswers_, core::kMixedNothing);
    calls_.push_back(call);
    return call.answer;
}

int FakeEngineUi::ShowLockFileInfo(const std::u16string& fileName, const std::u16string& groupName,
                                   core::DialogRole role) {
    Call call;
    call.kind = Kind::LockFileInfo;
    call.text = fileName;
    call.groupName = groupName;
    call.role = role;
    call.answer = Take(infoAnswers_, core::IDOK);
    calls_.push_back(call);
    return call.answer;
}

// The buffer is zeroed first, so a cancel, an empty queue or a queued answer other than IDOK all
// leave it all zero.
int FakeEngineUi::AskMemberPassword(int mode, core::PasswordBytes& password) {
    Call call;
    call.kind = Kind::MemberPassword;
    call.mode = mode;
    password.fill(0);
    if (passwordAnswers_.empty()) {
        call.answer = core::IDCANCEL;
    } else {
        const PasswordAnswer answer = passwordAnswers_.front();
        passwordAnswers_.pop_front();
        call.answer = answer.answer;
        if (answer.answer == core::IDOK) {
            password = answer.bytes;
        }
    }
    calls_.push_back(call);
    return call.answer;
}

} // namespace kestrum::test
