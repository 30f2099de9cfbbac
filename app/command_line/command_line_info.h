// Kestrum's command-line object: the one command code, the mode switches and the item paths of a run,
// and the base that the tokenizer feeds one parameter at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrum::app {

// Codes of the command switches; the dispatcher works on these codes, not on the table order.
enum KestrumCommand : int {
    kCommandNone = 0, // no command switch was given
    kCommandDrop = 1,
    kCommandSend = 2,
    kCommandEdit = 3,
    kCommandSkin = 4,
    kCommandConf = 5,
    kCommandEncrypt = 6,
    kCommandDecrypt = 7,
    kCommandRegist = 8,
    kCommandUnregist = 9,
    kCommandAddGroup = 10,
    kCommandAddTarget = 11,
    kCommandRegistP = 12,
    kCommandDispFileInfo = 13,
    kCommandUnlock = 14,
    kCommandTempView = 15,
    kCommandChangeGroup = 16,
    kCommandVersionInfo = 17,
    kCommandEditPro = 18,
    kCommandUnknown = 19, // a switch that is in neither table
};

// How a plain parameter is taken.
enum CommandLineMode : int {
    kModeListFile = 0,   // it names a path-list file ("/file")
    kModeSilentPath = 1, // it is a path and marks the run silent ("/silent")
    kModePath = 2,       // it is a path
};

// What the tokenizer feeds: each parameter once, in order, switches without their leading '/'.
class CommandLineInfo {
public:
    virtual ~CommandLineInfo() = default;
    virtual void ParseParam(std::u16string_view param, bool isSwitch, bool isLast) = 0;
    // Whether the text (without '/') is one of this object's switches, so that "/drop" stays a switch
    // even where an item of that name exists at the root.
    virtual bool NamesSwitch(std::u16string_view name) const = 0;
};

class CKestrumCommandLineInfo : public CommandLineInfo {
public:
    void ParseParam(std::u16string_view param, bool isSwitch, bool isLast) override;
    bool NamesSwitch(std::u16string_view name) const override;

    // Resets mode to kModePath, then looks the text up in the command table and then in the mode table,
    // without regard to letter case; a text in neither sets kCommandUnknown.
    void ParseSwitch(std::u16string_view text);

    // pathText: empty for no path, the path for one, every path followed by a line feed for several.
    void CollectPaths();

    int mode = kModePath;
    int command = kCommandNone;
    std::u16string pathText;
    int silent = 0;
    std::vector<std::u16string> pathList;
    std::u16string unknownSwitch;            // the last switch that set kCommandUnknown, with its '/'
    std::vector<std::u16string> unreadLists; // lists after "/file" that could not be read, to be named to the user
};

// "/drop" for kCommandDrop and so on; empty for kCommandNone, kCommandUnknown and other codes.
std::u16string CommandArgument(int command);

} // namespace kestrum::app
