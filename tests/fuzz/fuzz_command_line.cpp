// Fuzz entry point: any UTF-16 text as a command line. The tokenizer's parameters are recorded, not
// acted on (a "/file" parameter would read and delete a path-list file), and checked: only the last
// one is marked last and no switch holds a '/'. The switches then go through the switch tables, and
// the whole line through the check of whether the run shows a window.
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line/command_line_info.h"
#include "app/command_line/tokenizer.h"
#include "app/command_line/window_need.h"

namespace {

using namespace kestrum::app;

class RecordingInfo : public CommandLineInfo {
public:
    void ParseParam(std::u16string_view param, bool isSwitch, bool isLast) override {
        if (sawLast || (isSwitch && param.find(u'/') != std::u16string_view::npos)) {
            __builtin_trap();
        }
        sawLast = isLast;
        tokens.emplace_back(isSwitch ? u"/" + std::u16string(param) : std::u16string(param));
        if (isSwitch) {
            CKestrumCommandLineInfo parsed;
            parsed.ParseSwitch(param);
        }
    }
    bool NamesSwitch(std::u16string_view name) const override { return switches.NamesSwitch(name); }

    CKestrumCommandLineInfo switches;
    std::vector<std::u16string> tokens;
    bool sawLast = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        text.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
    }
    RecordingInfo info;
    TokenizeCommandLine(info, text);
    if (!info.tokens.empty() && !info.sawLast) {
        __builtin_trap();
    }
    CommandShowsWindows(info.tokens);
    return 0;
}
