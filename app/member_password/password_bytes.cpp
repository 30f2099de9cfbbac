#include "app/member_password/password_bytes.h"

#include <algorithm>
#include <string.h>
#include <string>

#include "platform/code_page.h"

namespace kestrum::app {

bool ToPasswordBytes(std::u16string_view typed, std::span<std::uint8_t> out) {
    std::string bytes;
    const platform::ToCodePageResult converted =
        platform::ToCodePage(platform::ThreadCodePage(), typed, '?', bytes, out.size());
    const bool fits = converted.converted() && !converted.usedDefault && bytes.find('\0') == std::string::npos;
    explicit_bzero(out.data(), out.size());
    if (fits) {
        std::copy(bytes.begin(), bytes.end(), out.begin());
    }
    explicit_bzero(bytes.data(), bytes.size());
    return fits;
}

} // namespace kestrum::app
