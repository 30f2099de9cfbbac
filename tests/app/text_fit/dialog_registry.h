// The dialogs and message boxes the text-fit test opens. A new dialog joins with one row in
// dialog_registry.cpp: its name and how to make it with the texts it shows at run time.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace kestrum::test {

struct DialogEntry {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Every dialog of the programs, with long but real run-time texts filled in.
const std::vector<DialogEntry>& DialogsToFit();

// Message boxes with each caption the programs use.
const std::vector<DialogEntry>& MessageBoxesToFit();

} // namespace kestrum::test
