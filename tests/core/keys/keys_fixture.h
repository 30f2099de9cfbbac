// A fresh user, the fake progress host and engine UI, and byte helpers for the member-key and
// key-bundle tests.
#pragma once

#include <filesystem>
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
