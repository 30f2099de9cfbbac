// kestrum_skin_maker built-in-source <out.cpp>: the built-in picture as a compiled-in byte array.
// kestrum_skin_maker default-tgt <out.tgt> <key>: the shipped skin, eight frames of the turning rim light.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "resources/skin_maker/skin_art.h"
#include "resources/skin_maker/skin_encoder.h"

namespace {

using namespace kestrum::skin_maker;

constexpr int kDefaultFrames = 8;
constexpr std::uint16_t kDefaultFrameMs = 90;

bool WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

std::string BuiltInSource() {
    const std::vector<std::uint8_t> image = DrawTargetPicture(kBuiltInWidth, kBuiltInHeight, 0.0);
    std::string text = "// Made by kestrum_skin_maker; do not edit.\n#include \"core/skin/target_skin.h\"\n\n"
                       "namespace kestrum::core {\n\nnamespace {\nconst std::uint8_t kImage[] = {";
    for (std::size_t i = 0; i < image.size(); ++i) {
        text += (i % 24 == 0 ? "\n    " : " ") + std::to_string(image[i]) + ",";
    }
    text += "\n};\n} // namespace\n\nstd::span<const std::uint8_t> BuiltInSkinImage() {\n    return kImage;\n}\n\n"
            "} // namespace kestrum::core\n";
    return text;
}

std::string DefaultSkin(std::string_view key) {
    SkinFileLayout layout{
        .key = key, .frameCount = kDefaultFrames, .width = kBuiltInWidth, .height = kBuiltInHeight, .frames = {}};
    for (int i = 0; i < kDefaultFrames; ++i) {
        layout.frames.push_back({kDefaultFrameMs, DrawTargetPicture(kBuiltInWidth, kBuiltInHeight,
                                                                    static_cast<double>(i) / kDefaultFrames)});
    }
    const std::vector<std::uint8_t> bytes = EncodeSkinFile(layout);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 2 ? argv[1] : "";
    bool written = false;
    if (mode == "built-in-source" && argc == 3) {
        written = WriteFile(argv[2], BuiltInSource());
    } else if (mode == "default-tgt" && argc == 4 && std::string_view(argv[3]).size() == 32) {
        written = WriteFile(argv[2], DefaultSkin(argv[3]));
    } else {
        std::fputs("usage: kestrum_skin_maker built-in-source <out.cpp> | default-tgt <out.tgt> <32-char key>\n",
                   stderr);
        return 2;
    }
    return written ? 0 : 1;
}
