// kestrum_icon_maker theme <folder>: the icons as PNG files of an icon theme, <folder>/hicolor/<n>x<n>/apps
// for the program and .../mimetypes for the file types, at every size the package carries.
// kestrum_icon_maker window-source <out.cpp>: the program's icon as compiled-in PNG images, for its windows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "resources/icon_maker/icon_art.h"
#include "resources/icon_maker/icon_sizes.h"
#include "resources/icon_maker/png_writer.h"

namespace {

using namespace kestrum::icon_maker;

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code failed;
    std::filesystem::create_directories(path.parent_path(), failed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !failed && static_cast<bool>(out.flush());
}

std::string Png(IconKind kind, int size) {
    const auto png = EncodePng(size, size, DrawIcon(kind, size));
    return {png.begin(), png.end()};
}

bool WriteTheme(const std::filesystem::path& folder) {
    for (const int size : kThemeSizes) {
        for (const IconKind kind : kIconKinds) {
            const std::string png = Png(kind, size);
            const std::filesystem::path path = folder / ThemeFile(kind, size);
            if (png.empty() || !WriteFile(path, png)) {
                return false;
            }
        }
    }
    return true;
}

std::string WindowSource() {
    std::string text = "// Made by kestrum_icon_maker; do not edit.\n#include \"ui/product_icon_images.h\"\n\n"
                       "namespace kestrum::ui {\n\nnamespace {\n";
    std::string list;
    for (const int size : kWindowSizes) {
        const std::string png = Png(IconKind::kProgram, size);
        const std::string name = "kImage" + std::to_string(size);
        text += "const std::uint8_t " + name + "[] = {";
        for (std::size_t i = 0; i < png.size(); ++i) {
            text += (i % 24 == 0 ? "\n    " : " ") + std::to_string(static_cast<unsigned char>(png[i])) + ",";
        }
        text += "\n};\n";
        list += (list.empty() ? "" : ", ") + name;
    }
    text += "} // namespace\n\nstd::vector<std::span<const std::uint8_t>> ProductIconImages() {\n    return {" + list +
            "};\n}\n\n} // namespace kestrum::ui\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    bool written = false;
    if (mode == "theme") {
        written = WriteTheme(argv[2]);
    } else if (mode == "window-source") {
        written = WriteFile(argv[2], WindowSource());
    } else {
        std::fputs("usage: kestrum_icon_maker theme <folder> | window-source <out.cpp>\n", stderr);
        return 2;
    }
    if (!written) {
        std::fprintf(stderr, "kestrum_icon_maker: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
