// A fresh user, the fake progress host and engine UI, and byte helpers for the member-key and
// key-bundle tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine/lock_job_state.h"
#include "core/groups/group_table.h"
#include "platform/fault_injection.h"
#include "platform/text.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/support/fake_progress_host.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::test {

namespace fs = std::filesystem;

inline std::u16string U(const fs::path& path) {
    return platform::FromUtf8(path.string());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

template <typename Bytes> void WriteBytes(const fs::path& path, const Bytes& bytes) {
    WriteBytes(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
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
