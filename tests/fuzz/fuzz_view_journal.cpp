// Fuzz entry point: any bytes as the journal a killed temporary view left in TempView beside its
// copy, run through the start-up sweep's rescue of the view in a private user's folders. Whatever the
// journal names, only TempView and Recovered change: a file beside them is never touched.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/tempview/temp_view_session.h"
#include "core/tempview/view_leftovers.h"
#include "platform/text.h"
#include "tests/fuzz/private_user.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrum::test::UsePrivateUser();
    const fs::path view(kestrum::platform::ToUtf8(kestrum::core::TempViewFolder()));
    const fs::path dataFolder = view.parent_path();
    std::error_code ignored;
    fs::create_directories(view, ignored);
    const fs::path beside = dataFolder / "beside.txt";
    Write(beside, "kept", 4);
    Write(view / "report.txt", "copy", 4);
    Write(view / "journal", reinterpret_cast<const char*>(data), size);
    kestrum::core::RescueLeftoverView();
    std::ifstream kept(beside, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    if (text != "kept") {
        __builtin_trap();
    }
    fs::remove_all(view, ignored);
    fs::remove_all(dataFolder / "Recovered", ignored);
    return 0;
}
