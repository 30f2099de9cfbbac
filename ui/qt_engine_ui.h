// The engine UI of the programs: the engine dialogs and the message-box service.
#pragma once

#include <functional>

#include "core/engine/engine_ui.h"

namespace kestrum::ui {

// The member password dialog belongs to the front end; it hands it in here.
using MemberPasswordPrompt = std::function<int(int mode, core::PasswordBytes& password)>;

class QtEngineUi : public core::EngineUi {
public:
    explicit QtEngineUi(MemberPasswordPrompt memberPassword = {});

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
    // Without a prompt from the front end no password can be asked: IDCANCEL.
    int AskMemberPassword(int mode, core::PasswordBytes& password) override;

private:
    MemberPasswordPrompt memberPassword_;
};

} // namespace kestrum::ui
