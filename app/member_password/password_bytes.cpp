/*
 * Converts with ToExactCodePageText, bounded by the size of `out`. It then zero-fills `out` before
 * copying the bytes, so everything past the text is zero, and wipes the temporary string after the
 * copy.
 */
#include "app/member_password/password_bytes.h"

#include <algorithm>
#include <string.h>
#include <string>

#include "ui/code_page_text.h"

namespace kestrum::app {

bool ToPasswordBytes(std::u16string_view typed, std::span<std::uint8_t> out) {
    std::string bytes;
    const bool fits = ui::ToExactCodePageText(typed, bytes, out.size());
    explicit_bzero(out.data(), out.size());
    std::copy(bytes.begin(), bytes.end(), out.begin());
    explicit_bzero(bytes.data(), bytes.size());
    return fits;
}

} // namespace kestrum::app
