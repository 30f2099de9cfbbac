// A fresh user, the fake progress host and engine UI, and byte helpers for the member-key and
// key-bundle tests.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/engine/lock_job_state.h"
#include "core/groups/group_table.h"
#include "platform/fault_injection.h"
#include "platform/text.h"
#include "tests/core/engine/test_files.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/support/fake_progress_host.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::test {

// Byte containers of any kind (arrays of the images, strings) written whole.
template <typename Bytes> void WriteBytes(const fs::path& path, const Bytes& bytes) {
    WriteFile(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline GroupRecord RecordWithRemark(int i, std::string_view name, std::string_view remark) {
    GroupRecord r = MakeRecord(IdFor(i), name);
    std::copy(remark.begin(), remark.end(), r.remark.begin());
    r.dateA = {2030, 1, static_cast<std::uint16_t>(1 + i)};
    return r;
}

// The files below root that hold secret in clear, looked for before every counted file operation op
// makes and once after it.
inline std::set<std::string> ClearCopiesDuring(const fs::path& root, const std::string& secret,
                                               const std::function<void()>& op) {
    static const fs::path* scanned = nullptr;
    static const std::string* wanted = nullptr;
    static std::set<std::string>* found = nullptr;
    std::set<std::string> copies;
    scanned = &root;
    wanted = &secret;
    found = &copies;
    const auto scan = [](platform::FaultPoint) {
        for (const auto& entry : fs::recursive_directory_iterator(*scanned)) {
            if (entry.is_regular_file() && ReadFile(entry.path()).find(*wanted) != std::string::npos) {
                found->insert(entry.path().string());
            }
        }
    };
    platform::SetStepHook(scan);
    op();
    platform::SetStepHook(nullptr);
    scan(platform::FaultPoint::Write);
    return copies;
}

class KeysTest : public kestrum::test::FreshUserTest {
protected:
    void SetUp() override {
        platform::DisarmAllFaults();
        ResetLockJobState();
        ClearGroupTable();
        docs = user.home() / "docs";
        fs::create_directories(docs);
    }
    void TearDown() override {
        platform::DisarmAllFaults();
        ClearGroupTable();
        ResetLockJobState();
    }

    fs::path work() const { return user.dataHome() / "Kestrum" / "Work"; }

    kestrum::test::FakeEngineUi ui;
    kestrum::test::FakeProgressHost host;
    fs::path docs;
};

} // namespace kestrum::core::test
