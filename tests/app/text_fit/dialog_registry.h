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

// Groups in the table for the key lists to show, in the thread code page in force: names and remarks in
// Japanese and with descenders, one group of each authority, a dated one.
void PutGroupsToShow();

// Message boxes with each caption the programs use.
const std::vector<DialogEntry>& MessageBoxesToFit();

} // namespace kestrum::test
