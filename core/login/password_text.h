// A login password held in memory: at most 32 UTF-16 units in a fixed buffer of secret pages (out of dumps and
// swap) that is wiped when the object goes, so the text never lingers in freed memory.
#pragma once

#include <array>
#include <cstddef>
#include <string.h>
#include <string_view>

#include "platform/secret_memory.h"

namespace kestrum::core {

inline constexpr std::size_t kPasswordTextUnits = 32;

class PasswordText {
public:
    PasswordText() = default;
    ~PasswordText() { Clear(); }
    PasswordText(const PasswordText&) = delete;
    PasswordText& operator=(const PasswordText&) = delete;

    // false (and empty) when the text has more than 32 units.
    [[nodiscard]] bool Assign(std::u16string_view text) {
        Clear();
        if (text.size() > kPasswordTextUnits) {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            (*units_)[i] = text[i];
        }
        length_ = text.size();
        return true;
    }
    void Clear() {
        explicit_bzero(units_->data(), sizeof(*units_));
        length_ = 0;
    }

    [[nodiscard]] std::u16string_view View() const { return std::u16string_view(units_->data(), length_); }
    [[nodiscard]] std::size_t Size() const { return length_; }
    [[nodiscard]] bool Empty() const { return length_ == 0; }

private:
    platform::SecretBox<std::array<char16_t, kPasswordTextUnits + 1>> units_;
    std::size_t length_ = 0;
};

} // namespace kestrum::core
