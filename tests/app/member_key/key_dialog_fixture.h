// A fresh run of the member-key and backup dialogs: the real dialogs and message boxes (scripted), the
// engines on real files of a fresh user under a progress host on the calling thread, and a mail program
// that records what it was handed.
#pragma once

#include <QDate>
#include <QString>
#include <deque>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/member_key/key_services.h"
#include "core/groups/group_record.h"
#include "tests/support/fake_progress_host.h"
#include "tests/ui/ui_test_support.h"
#include "ui/qt_engine_ui.h"

namespace kestrum::core {
// Dates read as y/m/d in failed expectations.
void PrintTo(const GroupDate& date, std::ostream* os);
} // namespace kestrum::core

namespace kestrum::test {

namespace fs = std::filesystem;

// The engine UI of a run with the member password and the overwrite question answered from queues
// (without an answer: cancelled, kept).
class ScriptedKeyUi : public ui::QtEngineUi {
public:
    ScriptedKeyUi();
    void AnswerPassword(std::optional<std::string> password) { passwords_.push_back(std::move(password)); }
    void AnswerOverwrite(int answer) { overwrites_.push_back(answer); }
    int ConfirmOverwrite() override;

    std::vector<int> passwordModes;
    int overwriteQuestions = 0;

private:
    std::deque<std::optional<std::string>> passwords_;
    std::deque<int> overwrites_;
};

class RecordingMailSender : public core::MailSender {
public:
    struct Mail {
        std::u16string attachment;
        std::string attachmentBytes; // as it was while the mail program had it
    };
    void AnswerWith(int result) { results_.push_back(result); }
    int SendMailWithAttachment(const std::u16string& attachmentPath, const std::u16string& subject,
                               const std::u16string& body) override;
    std::vector<Mail> mails;

private:
    std::deque<int> results_;
};

class KeyDialogTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A group in the next slot; its slot.
    std::size_t AddGroup(int number, const std::string& name, core::GroupDate dateA = {}, core::GroupDate dateB = {});
    // The texts of the message boxes shown so far, and the same of these strings.
    static std::vector<QString> Shown();
    static std::vector<QString> Strings(const std::vector<int>& ids);
    static std::vector<std::string> FilesIn(const fs::path& folder);
    fs::path WorkFolder() const { return user.dataHome() / "Kestrum" / "Work"; }

    // The member-key date dialog, once it shows: the unlock limit set to the date (none: left as it
    // opens), then OK; or cancelled.
    static void AnswerLimits(std::optional<QDate> unlock, bool ok = true);
    // The group a member key file registers as for a fresh user with an empty table, who types the
    // password; none when it does not register. The table is left empty again.
    static std::optional<core::GroupRecord> RegisterOnFreshUser(const fs::path& key, const std::string& password);

    ScriptedKeyUi keyUi;
    FakeProgressHost host;
    RecordingMailSender mail;

private:
    app::KeyDialogServices services_;
    std::optional<app::ScopedKeyDialogServices> installed_;
};

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);
std::u16string U16(const fs::path& path);

} // namespace kestrum::test
