// kestrum-shellhost's work: what a file manager does with a context-menu handler for a selection. It
// finds the handler in the hive's Software\Classes, loads the library registered for its class, and runs
// one verb of the menu the handler adds.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestrum::shellext {

enum ShellHostResult : int {
    kHostInvoked = 0,       // the verb's command ran and answered success
    kHostUsage = 1,         // no paths
    kHostNoHandler = 2,     // no registration of the handler for the items' class, or no library named
    kHostNoLibrary = 3,     // the library does not load or lacks its entry points
    kHostNoCommand = 4,     // the handler refused the selection or added no command with the verb
    kHostCommandFailed = 5, // the command ran and answered a failure
    kHostNoDisplay = 6,     // no desktop session: nothing was started
    kHostItemsLeftOut = 7,  // the command ran on the others; some names cannot be handed on (see `error`)
};

inline constexpr std::u16string_view kHandlerKeyName = u"Kestrum730";

// Runs `verb` of the handler kHandlerKeyName for the items (full paths). `error` tells why it did not, or
// which names it had to leave out.
int RunShellVerb(std::span<const std::u16string> paths, std::u16string_view verb, std::string& error);

} // namespace kestrum::shellext
