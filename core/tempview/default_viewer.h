// The desktop's default application for a file: its MIME type and default .desktop entry from the
// shared MIME database (xdg-mime), and the command line that entry opens the file with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrum::core {

// "xdg-mime query filetype <file>": the MIME type, or nullopt.
std::optional<std::string> QueryFileType(const std::string& file);

// "xdg-mime query default <type>": the desktop-file id of the default application, or nullopt.
std::optional<std::string> QueryDefaultApplication(const std::string& mimeType);

// The argument list that opens the file with its default application; empty when the desktop
// associates none (no type, no default, no usable entry).
std::vector<std::string> DefaultViewerCommand(const std::u16string& file);

} // namespace kestrum::core
