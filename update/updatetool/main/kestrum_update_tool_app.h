// The carry-over tool's application object: one command from the command line, then the process ends.
#pragma once

#include <span>
#include <string>

namespace kestrum::update {

enum ToolExitCode : int {
    kToolExitDone = 0,
    kToolExitStepFailed = 1, // the work folder stays
    kToolExitNoCommand = 2,
};

class CKestrumUpdateToolApp {
public:
    // Runs "/save" or "/restore" from the arguments (argv without the program name); the exit code.
    int InitInstance(std::span<const std::u16string> arguments);
};

} // namespace kestrum::update
