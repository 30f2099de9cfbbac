/*
 * Builds the shared harness for the member-key dialog tests. The password prompt, the overwrite
 * question and the mail program each answer from their own queue in order, and each falls back to
 * a fixed answer once its queue is empty. Helpers fill the group table, answer the date dialog
 * when it opens and read a key back as a fresh user. SetUp clears the lock job state and the group
 * table, puts message boxes and file dialogs in scripted mode, installs the scripted UI and mail
 * sender as the key-dialog services, and stores a login password. TearDown uninstalls those
 * services before it clears the state again.
 */
#include "tests/app/member_key/key_dialog_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

#include <QDateEdit>
#include <gtest/gtest.h>

#include "app/member_key/set_send_gid_limit.h"
#include "core/engine/lock_job_state.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_import.h"
#include "core/login/login_password.h"
#include "platform/text.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::core {
void PrintTo(const GroupDate& date, std::ostream* os) {
    *os << date.year << "/" << date.month << "/" << date.day;
}
} // namespace kestrum::core

namespace kestrum::test {

ScriptedKeyUi::ScriptedKeyUi()
    : QtEngineUi([this](int mode, core::PasswordBytes& password) {
          // Every prompt's mode is recorded, even one that ends in cancel, so tests can see that
          // the prompt was reached.
          passwordModes.push_back(mode);
          // The buffer is zeroed first, so an answer sits at the front followed only by zeros.
          password.fill(0);
          // An empty queue cancels, and so does a queued nullopt further down.
          if (passwords_.empty()) {
              return core::IDCANCEL;
          }
          const std::optional<std::string> answer = passwords_.front();
          passwords_.pop_front();
          if (!answer) {
              return core::IDCANCEL;
          }
          std::copy(answer->begin(), answer->end(), password.begin());
          return core::IDOK;
      }) {}

// Every call is counted. With no queued answer it returns IDCANCEL, which keeps the existing file.
int ScriptedKeyUi::ConfirmOverwrite() {
    ++overwriteQuestions;
    if (overwrites_.empty()) {
        return core::IDCANCEL;
    }
    const int answer = overwrites_.front();
    overwrites_.pop_front();
    return answer;
}

int RecordingMailSender::SendMailWithAttachment(const std::u16string& attachmentPath, const std::u16string&,
                                                const std::u16string&) {
    // The attachment is read during the call, since the tests later check that the Work copy is
    // gone; the recorded bytes can still be checked afterwards.
    mails.push_back({attachmentPath, ReadBytes(platform::ToUtf8(attachmentPath))});
    // With no queued result the mail counts as sent.
    if (results_.empty()) {
        return core::kMailSent;
    }
    const int result = results_.front();
    results_.pop_front();
    return result;
}

void KeyDialogTest::SetUp() {
    UiTest::SetUp();
    core::ResetLockJobState();
    core::ClearGroupTable();
    ui::MessageBoxes::SetScripted(true);
    ui::FileDialogs::SetScripted(true);
    services_.ui = &keyUi;
    services_.mail = &mail;
    // installed_ is optional so that TearDown can uninstall the services before anything else is
    // reset.
    installed_.emplace(services_);
    // Each change is saved as it is made: the store key needs a stored password.
    ASSERT_EQ(core::WriteLoginPassword(u"password"), core::kPasswordWritten);
}

void KeyDialogTest::TearDown() {
    // Reset first so the services stop referring to keyUi and mail before the state is cleared.
    installed_.reset();
    core::ClearGroupTable();
    core::ResetLockJobState();
    UiTest::TearDown();
}

// Writes to the slot numbered by the count of used slots, so it relies on used slots being packed
// from 0. The dates default to empty.
std::size_t KeyDialogTest::AddGroup(int number, const std::string& name, core::GroupDate dateA, core::GroupDate dateB) {
    core::GroupRecord record = core::test::MakeRecord(core::test::IdFor(number), name);
    record.dateA = dateA;
    record.dateB = dateB;
    const std::size_t slot = core::CountUsedSlots();
    core::TheGroupTable()[slot] = record;
    return slot;
}

// Arms a handler for the next modal dialog. With a date, it clicks the unlock-limit set control
// before typing the date into the picker, then presses OK or Cancel.
void KeyDialogTest::AnswerLimits(std::optional<QDate> unlock, bool ok) {
    OnNextModal([unlock, ok](QWidget& dialog) {
        auto* picker = dialog.findChild<QDateEdit*>(QString::number(app::CSetSendGidLimit::kUnlockPicker));
        ASSERT_NE(picker, nullptr);
        if (unlock) {
            ClickControl(dialog, app::CSetSendGidLimit::kUnlockSet);
            picker->setDate(*unlock);
        }
        ClickControl(dialog, ok ? core::IDOK : core::IDCANCEL);
    });
}

std::optional<core::GroupRecord> KeyDialogTest::RegisterOnFreshUser(const fs::path& key, const std::string& password) {
    // The bytes are read before the fresh user is created, so they come from the sender's file.
    const std::string sealed = ReadBytes(key);
    FreshUser receiver;
    core::ClearGroupTable();
    WriteBytes(receiver.home() / "received.tam", sealed);
    FakeEngineUi receiverUi;
    core::PasswordBytes bytes{};
    std::copy(password.begin(), password.end(), bytes.begin());
    receiverUi.AnswerMemberPassword(core::IDOK, bytes);
    core::ImportWorkRecord work;
    std::optional<core::GroupRecord> registered;
    // The key counts as registered only when the import reports kImportRegistered and exactly one
    // slot is then in use.
    if (core::ImportMemberKey(receiverUi, work, U16(receiver.home() / "received.tam")) == core::kImportRegistered &&
        core::CountUsedSlots() == 1) {
        registered = core::TheGroupTable()[0];
    }
    core::ClearGroupTable();
    return registered;
}

std::vector<QString> KeyDialogTest::Shown() {
    std::vector<QString> texts;
    for (const ui::MessageBoxRecord& record : ui::MessageBoxes::Records()) {
        texts.push_back(record.text);
    }
    return texts;
}

std::vector<QString> KeyDialogTest::Strings(const std::vector<int>& ids) {
    std::vector<QString> texts;
    for (const int id : ids) {
        texts.push_back(ui::LoadString(id));
    }
    return texts;
}

// A missing folder gives an empty list, and the names are sorted so results do not depend on
// directory order.
std::vector<std::string> KeyDialogTest::FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Missing parent folders are created, so any path can be written.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string U16(const fs::path& path) {
    return platform::FromUtf8(path.string());
}

} // namespace kestrum::test
