// The second process of the cross-process tests. "serve" answers tab-separated commands on standard input,
// one line each; "write-many <key> <prefix> <count>" writes count DWORD values and exits with the number of
// failed writes.
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace kestrum::platform;

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "", "b". A line with no tab
// gives one field, so f[0] always exists. When tab is npos, substr takes the rest of the line.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

int Serve() {
    // One mutex object serves the whole session, so mutex-wait, mutex-release and mutex-close act
    // on whatever mutex-create last opened.
    NamedMutex mutex;
    for (std::string line; std::getline(std::cin, line);) {
        const auto f = SplitFields(line);
        const std::string& command = f[0];
        // Each command also checks its field count, so a known command with the wrong number of
        // arguments falls through to "unknown". Result enums are printed as their integer values.
        if (command == "set-string" && f.size() == 4) {
            std::cout << static_cast<int>(
                SetStringValue(FromUtf8(f[1]), FromUtf8(f[2]), FromUtf8(f[3]), MissingKey::kCreate));
        } else if (command == "get-string" && f.size() == 3) {
            std::u16string value;
            const auto result = GetStringValue(FromUtf8(f[1]), FromUtf8(f[2]), value);
            // The reply is the code, a tab and the value, so a missing value still answers with
            // the code and a tab.
            std::cout << static_cast<int>(result) << '\t' << ToUtf8(value);
        } else if (command == "mutex-create" && f.size() == 3) {
            std::cout << static_cast<int>(mutex.Create(FromUtf8(f[1]), f[2] == "1"));
        } else if (command == "mutex-wait" && f.size() == 2) {
            std::cout << static_cast<int>(mutex.Wait(static_cast<std::uint32_t>(std::stoul(f[1]))));
        } else if (command == "mutex-release") {
            std::cout << (mutex.Release() ? 1 : 0);
        } else if (command == "mutex-close") {
            mutex.Close();
            std::cout << "closed";
        } else if (command == "mutex-probe" && f.size() == 2) {
            std::cout << (NamedMutex::IsHeldElsewhere(FromUtf8(f[1])) ? 1 : 0);
        } else {
            std::cout << "unknown";
        }
        // std::endl flushes each reply, so the parent's ReadLine sees it at once instead of
        // waiting on a buffered pipe.
        std::cout << std::endl;
    }
    return 0;
}

int WriteMany(const std::string& key, const std::string& prefix, int count) {
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        if (SetDwordValue(FromUtf8(key), FromUtf8(prefix + std::to_string(i)), static_cast<std::uint32_t>(i),
                          MissingKey::kCreate) != RegistryResult::kSuccess) {
            ++failures;
        }
    }
    // The count becomes the exit status, so it is capped at 100. That keeps it below 128, where
    // HelperProcess::Wait starts reporting signals.
    return std::min(failures, 100);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "serve") {
        return Serve();
    }
    if (args.size() == 4 && args[0] == "write-many") {
        return WriteMany(args[1], args[2], std::stoi(args[3]));
    }
    std::cerr << "usage: kestrum_platform_helper serve | write-many <key> <prefix> <count>\n";
    return 2;
}
