// What the temporary-view dialog tests share: a fresh run of a fresh user with one group, locked
// files made with it, what a locked file opens to, and waiting while events flow.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <string>

#include "core/engine/temp_view_decrypt.h"
#include "core/tempview/temp_view_session.h"
#include "tests/core/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"

namespace kestrum::test {

namespace fs = std::filesystem;
using core::test::ReadFile;
using core::test::U;
using core::test::WriteFile;

class TempViewUiTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::MessageBoxes::SetScripted(true);
        ui::FileDialogs::SetScripted(true);
        core::ResetLockJobState();
        core::ClearGroupTable();
        ASSERT_EQ(core::AddGroup(core::test::MakeRecord(core::test::kGroupId), 0), core::kGroupAppended);
        docs = user.home() / "docs";
        fs::create_directories(docs);
    }
    void TearDown() override {
        core::ClearGroupTable();
        core::ResetLockJobState();
        UiTest::TearDown();
    }

    fs::path View() const { return user.dataHome() / "Kestrum" / "TempView"; }

    // A locked file beside where its plain source was.
    fs::path Locked(const std::string& name, const std::string& content, const std::string& lockedName) {
        WriteFile(docs / name, content);
        FakeEngineUi engineUi;
        FakeProgressHost host;
        EXPECT_EQ(core::LockItem(engineUi, host, U(docs / name), core::test::kGroupId, 1), 0);
        return docs / lockedName;
    }

    // What the locked file opens to now; TempView is removed again.
    std::string LockedContent(const fs::path& locked) {
        FakeEngineUi quiet;
        core::CAesDec engine;
        if (core::DecryptForTempView(quiet, engine, U(locked)) != 0) {
            return "<not decrypted>";
        }
        const std::string content = ReadFile(fs::path(platform::ToUtf8(engine.temporaryFile)));
        fs::remove_all(View());
        core::WipeKeyText(core::TheLockJobState().unlockKey);
        return content;
    }

    // The texts of the message boxes the run has shown, in order.
    static std::vector<QString> MessageTexts() {
        std::vector<QString> texts;
        for (const ui::MessageBoxRecord& record : ui::MessageBoxes::Records()) {
            texts.push_back(record.text);
        }
        return texts;
    }

    fs::path docs;
};

// Lets events flow until the condition holds; false after the guard time.
inline bool PumpUntil(const std::function<bool()>& condition) {
    QElapsedTimer guard;
    guard.start();
    while (!condition()) {
        if (guard.elapsed() > 20000) {
            return false;
        }
        QEventLoop slice;
        QTimer::singleShot(2, &slice, &QEventLoop::quit);
        slice.exec();
    }
    return true;
}

} // namespace kestrum::test
