/*
 * Converts text to thread-code-page bytes, accepting the result only when it is exact, contains no
 * zero byte and fits.
 */
#include "ui/code_page_text.h"

#include <string.h>

#include "platform/code_page.h"

namespace kestrum::ui {

bool ToExactCodePageText(std::u16string_view text, std::string& bytes, std::optional<std::size_t> maxBytes) {
    const platform::ToCodePageResult converted =
        platform::ToCodePage(platform::ThreadCodePage(), text, '?', bytes, maxBytes);
    if (converted.converted() && !converted.usedDefault && bytes.find('\0') == std::string::npos) {
        return true;
    }
    // The bytes are zeroed before clearing, since they may hold a password.
    explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
    return false;
}

} // namespace kestrum::ui
