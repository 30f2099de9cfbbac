/*
 * Decodes a group's name bytes from the thread code page into UTF-16. Any result other than kOk
 * gives no name, never a partial one.
 */
#include "app/member_key/group_name.h"

#include "platform/code_page.h"

namespace kestrum::app {

std::optional<std::u16string> ConvertedGroupName(const core::GroupRecord& record) {
    std::u16string name;
    if (platform::FromCodePage(platform::ThreadCodePage(), core::GroupNameText(record), name) !=
        platform::FromCodePageResult::kOk) {
        return std::nullopt;
    }
    return name;
}

} // namespace kestrum::app
