// Fuzz entry point for the carry-over tool's work folder: the input is cut at each "\0\xff" into the
// texts of kestrum_config.ini, kestrum_pw.dat, kestrum_pos.dat and the protected start-up password,
// which are laid into the work folder and restored (RestoreSettings) into a private user's hive in
// memory and data folder (see private_user.h).
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/private_file.h"
#include "tests/fuzz/private_user.h"
#include "update/updatetool/settings_carry_over.h"
#include "update/updatetool/work_folder.h"

namespace {

using namespace kestrum::update;

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::string_view kCut{"\0\xff", 2};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    kestrum::test::UsePrivateUser();
    if (RemoveWorkFolder() != kWorkFolderRemoved) {
        std::abort();
    }
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const auto name : {kConfigFileName, kPasswordFileName, kSelectedGroupFileName, kProtectedPasswordFileName}) {
        const std::size_t cut = rest.find(kCut);
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + kCut.size());
        std::u16string path;
        if (!WorkItemPath(name, path) || kestrum::platform::WriteNewPrivateFile(
                                             path, std::span(reinterpret_cast<const std::uint8_t*>(part.data()),
                                                             part.size())) != kestrum::platform::kPrivateFileDone) {
            std::abort();
        }
    }
    // Any outcome will do; the restore must end normally whatever the folder holds.
    (void)RestoreSettings();
    return 0;
}
