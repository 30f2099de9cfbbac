/*
 * Converts the ignore list between a list of extensions and the bytes of its plain file. Encoding
 * writes UTF-16LE with a byte-order mark and CR LF after every entry, without checking the
 * entries. Decoding undoes this and passes each finished line through KeepLine, so bad lines are
 * dropped on the way back.
 */
#include "core/settings/ignore_list_text.h"

#include "core/settings/ignored_extension.h"

namespace kestrum::core::settings {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

// Low byte first: the mark 0xFEFF is written as FF FE.
void PutUnit(std::vector<std::uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// An empty line is kept even though IsValidExtensionEntry rejects it; any other invalid line is
// dropped.
void KeepLine(std::vector<std::u16string>& lines, std::u16string& line) {
    if (line.empty() || IsValidExtensionEntry(line)) {
        lines.push_back(line);
    }
    line.clear();
}

} // namespace

std::vector<std::uint8_t> EncodeIgnoreListText(const std::vector<std::u16string>& extensions) {
    std::vector<std::uint8_t> out;
    PutUnit(out, kByteOrderMark);
    for (const std::u16string& extension : extensions) {
        for (char16_t unit : extension) {
            PutUnit(out, unit);
        }
        PutUnit(out, kCr);
        PutUnit(out, kLf);
    }
    return out;
}

std::vector<std::u16string> DecodeIgnoreListText(const std::vector<std::uint8_t>& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Stopping at i + 1 drops an odd last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    std::size_t start = 0;
    if (!units.empty() && units.front() == kByteOrderMark) {
        start = 1;
    }

    std::vector<std::u16string> lines;
    std::u16string line;
    bool tooLong = false;
    for (std::size_t i = start; i < units.size(); ++i) {
        char16_t unit = units[i];
        // A CR at the very end, or one not followed by LF, falls through and becomes part of the
        // line.
        if (unit == kCr && i + 1 < units.size() && units[i + 1] == kLf) {
            continue; // the LF that follows ends the line
        }
        if (unit == kLf) {
            if (!tooLong) {
                KeepLine(lines, line);
            }
            line.clear();
            tooLong = false;
            continue;
        }
        // A line that can no longer be kept is not collected any further.
        if (line.size() == kMaxExtensionUnits) {
            tooLong = true;
        }
        if (!tooLong) {
            line.push_back(unit);
        }
    }
    // Text after the last LF never reaches KeepLine, so it is lost.
    return lines;
}

} // namespace kestrum::core::settings
