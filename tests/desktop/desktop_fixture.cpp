// What the desktop tests arrange and read back behind the program's back, run under the test
// user's environment: the login password (also damaged), groups in the key store, member keys, skins, and
// which group opens a locked item.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/find_group_name.h"
#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_writer.h"
#include "core/login/login_password.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/app/skin_list/small_skin.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"

namespace {

using namespace kestrum;

// Loads the user's store into the table; false when one exists that cannot be read.
bool LoadStore() {
    int state = 0;
    const int read = core::DecryptGroupStore(state);
    if (read == core::kStoreImageReady) {
        core::LoadGroupStore();
    }
    core::DeletePlainGroupStore();
    return read == core::kStoreImageReady || read == core::kStoreNotFound;
}

int AddGroup(std::string_view name, int index) {
    if (!LoadStore()) {
        return 3;
    }
    if (core::AddGroup(core::test::MakeRecord(core::test::IdFor(index), name), 0) != core::kGroupAppended) {
        return 4;
    }
    return core::SaveGroupStore() == core::kStoreSaved ? 0 : 4;
}

int PrintGroups() {
    if (!LoadStore()) {
        return 3;
    }
    for (std::size_t slot = 0; slot < core::CountUsedSlots(); ++slot) {
        std::printf("%s\n", reinterpret_cast<const char*>(core::TheGroupTable()[slot].name.data()));
    }
    return 0;
}

// Each group's name with its lock and unlock limits, "name yyyy-mm-dd yyyy-mm-dd" (0000-00-00 for none).
int PrintGroupDates() {
    if (!LoadStore()) {
        return 3;
    }
    for (std::size_t slot = 0; slot < core::CountUsedSlots(); ++slot) {
        const core::GroupRecord& group = core::TheGroupTable()[slot];
        std::printf("%s %04u-%02u-%02u %04u-%02u-%02u\n", reinterpret_cast<const char*>(group.name.data()),
                    group.dateA.year, group.dateA.month, group.dateA.day, group.dateB.year, group.dateB.month,
                    group.dateB.day);
    }
    return 0;
}

int WriteMemberKey(std::string_view name, int index, std::string_view file, std::string_view password) {
    core::PasswordBytes key{};
    std::memcpy(key.data(), password.data(), std::min(password.size(), key.size()));
    test::FakeEngineUi quiet;
    const int written =
        core::WriteMemberKeyToDesktop(quiet, core::test::MakeRecord(core::test::IdFor(index), name),
                                      core::kAuthorityMember, {}, {}, platform::FromUtf8(std::string(file)), key);
    return written == core::kMemberKeyWritten ? 0 : 4;
}

int PrintOpeningGroup(std::string_view lockedPath) {
    if (!LoadStore()) {
        return 3;
    }
    const auto slot = core::FindSlotOpeningFile(platform::FromUtf8(std::string(lockedPath)));
    if (!slot) {
        return 1;
    }
    std::printf("%s\n", reinterpret_cast<const char*>(core::TheGroupTable()[*slot].name.data()));
    return 0;
}

// A bit of the stored login password flipped, as a disk that rots leaves it.
int FlipPasswordBit(int offset) {
    const std::u16string key = platform::ProfileSectionKey(u"Login");
    std::vector<std::uint8_t> value;
    if (platform::GetBinaryValue(key, core::kLoginValuePassword, value) != platform::RegistryResult::kSuccess ||
        offset < 0 || static_cast<std::size_t>(offset) >= value.size()) {
        return 3;
    }
    value[static_cast<std::size_t>(offset)] ^= 0x10;
    return platform::SetBinaryValue(key, core::kLoginValuePassword, value, platform::MissingKey::kCreate) ==
                   platform::RegistryResult::kSuccess
               ? 0
               : 4;
}

constexpr int kAbsentSetting = -1;

int Setting(std::string_view name, const char* value) {
    const std::u16string valueName = platform::FromUtf8(std::string(name));
    if (value != nullptr) {
        return platform::WriteProfileInt(u"Settings", valueName, std::atoi(value)) ? 0 : 4;
    }
    std::printf("%d\n", platform::GetProfileInt(u"Settings", valueName, kAbsentSetting));
    return 0;
}

} // namespace

// password <text> | flip-password <byte> | password-is <text> | group <name> <index> | groups | dates |
// member-key <name> <index> <file> [password] | opens <locked item> | setting <name> [value] |
// skin <file> <width> <height>; exit 0 on success (password-is: 1 when another password is stored), 2 for a
// wrong call.
int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "password" && argc == 3) {
        return core::WriteLoginPassword(platform::FromUtf8(argv[2])) == core::kPasswordWritten ? 0 : 4;
    }
    if (command == "flip-password" && argc == 3) {
        return FlipPasswordBit(std::atoi(argv[2]));
    }
    if (command == "password-is" && argc == 3) {
        return core::VerifyLoginPassword(platform::FromUtf8(argv[2])) == core::kPasswordMatches ? 0 : 1;
    }
    if (command == "group" && argc == 4) {
        return AddGroup(argv[2], std::atoi(argv[3]));
    }
    if (command == "groups" && argc == 2) {
        return PrintGroups();
    }
    if (command == "dates" && argc == 2) {
        return PrintGroupDates();
    }
    if (command == "member-key" && (argc == 5 || argc == 6)) {
        return WriteMemberKey(argv[2], std::atoi(argv[3]), argv[4], argc == 6 ? argv[5] : "");
    }
    if (command == "opens" && argc == 3) {
        return PrintOpeningGroup(argv[2]);
    }
    if (command == "setting" && (argc == 3 || argc == 4)) {
        return Setting(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    if (command == "skin" && argc == 5) {
        test::WriteSmallSkin(argv[2], static_cast<std::uint16_t>(std::atoi(argv[3])),
                             static_cast<std::uint16_t>(std::atoi(argv[4])));
        return 0;
    }
    std::fprintf(stderr, "usage: desktop_fixture password|flip-password|password-is|group|groups|dates|member-key|"
                         "opens|setting|skin ...\n");
    return 2;
}
