// A fresh run of the item commands: the engines work on real files of a fresh user, while the dialogs,
// the progress host, the group choice, the temporary view, the broadcasts and kestrum_target are fakes
// that record what the command did, in one event list where order matters.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/application/kestrum_app.h"
#include "app/command_line/command_line_info.h"
#include "app/commands/command_services.h"
#include "core/groups/group_record.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/support/fake_progress_host.h"
#include "tests/ui/login/fake_target_link.h"
#include "tests/ui/ui_test_support.h"

namespace kestrum::test {

namespace fs = std::filesystem;

// Every engine job and every broadcast, in the order they happened: "job 135", "busy 1", ...
class EventLog {
public:
    std::vector<std::string> events;
    void Add(std::string event) { events.push_back(std::move(event)); }
};

class LoggingProgressHost : public FakeProgressHost {
public:
    explicit LoggingProgressHost(EventLog& log) : log_(log) {}
    int RunJob(const core::ProgressJob& job) override {
        log_.Add("job " + std::to_string(job.templateId));
        return FakeProgressHost::RunJob(job);
    }

private:
    EventLog& log_;
};

// The extension warning joins the event list, so that its place among the locks shows.
class LoggingEngineUi : public FakeEngineUi {
public:
    explicit LoggingEngineUi(EventLog& log) : log_(log) {}
    void WarnIgnoredExtension(const std::u16string& fileName, core::DialogRole role) override {
        log_.Add("ignored");
        FakeEngineUi::WarnIgnoredExtension(fileName, role);
    }

private:
    EventLog& log_;
};

struct GroupChoiceCall {
    bool groupChange = false;
    core::DialogRole role = core::DialogRole::Plain;
};

class ItemCommandTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A group with a name in the next slot; its slot. Dates 0/0/0 unless given.
    std::size_t AddGroup(int number, core::GroupDate dateA = {}, core::GroupDate dateB = {});
    static std::string GroupId(std::size_t slot);
    // The slot of the group that opens the locked item, if any.
    static std::optional<std::size_t> OpeningSlot(const fs::path& locked);

    static void WriteFile(const fs::path& path, const std::string& content);
    static std::string ReadFile(const fs::path& path);
    // The item locked with the group in `slot` (the plain item goes, as delPlain says by default).
    fs::path Locked(const fs::path& plain, std::size_t slot);
    static void SetSetting(std::u16string_view name, int value);
    static void IgnoreExtensions(const std::vector<std::u16string>& extensions);

    // The command line of a run with these paths, collected as the parser does.
    app::CKestrumCommandLineInfo& Paths(const std::vector<fs::path>& paths);
    // The next group choice ends with OK on this slot, or is cancelled.
    void AnswerGroupChoice(std::optional<std::size_t> slot) { choiceAnswers_.push_back(slot); }

    std::vector<std::string> Events() const { return log.events; }
    static bool QuitRequested();

    EventLog log;
    LoggingEngineUi engineUi{log};
    LoggingProgressHost host{log};
    FakeTargetLink target;
    std::vector<GroupChoiceCall> groupChoices;
    std::vector<std::pair<std::u16string, core::DialogRole>> tempViews;
    app::CKestrumApp application;
    app::CKestrumCommandLineInfo commandLine;
    fs::path docs;

private:
    app::ItemCommandServices services_;
    std::optional<app::ScopedItemCommandServices> installed_;
    std::deque<std::optional<std::size_t>> choiceAnswers_;
};

std::u16string U(const fs::path& path);

} // namespace kestrum::test
