// An engine UI for engine tests: answers come from queues the test fills (safe defaults when
// empty: keep, do nothing, cancel), every question and message is recorded.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/engine/engine_ui.h"

namespace kestrum::test {

class FakeEngineUi : public core::EngineUi {
public:
    enum class Kind {
        Message,
        ConfirmOverwrite,
        ConvertedNames,
        ConfirmUnlockInstead,
        IgnoredExtension,
        MixedAction,
        LockFileInfo,
        MemberPassword,
    };

    struct Call {
        Kind kind = Kind::Message;
        int id = 0; // string number of a message (0 for MessageText)
        unsigned flags = 0;
        int captionId = 0;
        std::u16string text; // message text, converted-names text or file name
        std::u16string groupName;
        core::DialogRole role = core::DialogRole::Plain;
        int mode = 0; // member password mode
        int answer = 0;
    };

    // Text(id) answers this text; unset numbers answer "[<id>]".
    void SetText(int id, std::u16string text) { texts_[id] = std::move(text); }

    // Queued answers, one per question of that kind. Without one: a message takes its default
    // button, the overwrite and unlock questions answer IDCANCEL, the mixed choice 2 (nothing),
    // the member password IDCANCEL.
    void AnswerMessage(int answer) { messageAnswers_.push_back(answer); }
    void AnswerOverwrite(int answer) { overwriteAnswers_.push_back(answer); }
    void AnswerUnlockInstead(int answer) { unlockAnswers_.push_back(answer); }
    void AnswerMixedAction(int choice) { mixedAnswers_.push_back(choice); }
    void AnswerLockFileInfo(int answer) { infoAnswers_.push_back(answer); }
    void AnswerMemberPassword(int answer, const core::PasswordBytes& bytes) {
        passwordAnswers_.push_back({answer, bytes});
    }

    const std::vector<Call>& calls() const { return calls_; }
    // The string numbers of the messages shown, in order.
    std::vector<int> MessageIds() const;

    std::u16string Text(int id) override;
    int Message(int id, unsigned flags, int captionId = core::kCaptionString) override;
    int MessageText(const std::u16string& text, unsigned flags, int captionId = core::kCaptionString) override;
    int ConfirmOverwrite() override;
    void ShowConvertedNames(const std::u16string& text, core::DialogRole role) override;
    int ConfirmUnlockInstead() override;
    void WarnIgnoredExtension(const std::u16string& fileName, core::DialogRole role) override;
    int ChooseMixedAction(core::DialogRole role) override;
    int ShowLockFileInfo(const std::u16string& fileName, const std::u16string& groupName,
                         core::DialogRole role) override;
    int AskMemberPassword(int mode, core::PasswordBytes& password) override;

private:
    struct PasswordAnswer {
        int answer;
        core::PasswordBytes bytes;
    };

    static int Take(std::deque<int>& queue, int fallback);

    std::map<int, std::u16string> texts_;
    std::deque<int> messageAnswers_;
    std::deque<int> overwriteAnswers_;
    std::deque<int> unlockAnswers_;
    std::deque<int> mixedAnswers_;
    std::deque<int> infoAnswers_;
    std::deque<PasswordAnswer> passwordAnswers_;
    std::vector<Call> calls_;
};

} // namespace kestrum::test
