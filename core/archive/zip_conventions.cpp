/*
 * Builds and reads the fixed little-endian fields of ZIP headers: the extended-timestamp extra
 * field, MS-DOS date and time words, external attribute words, and the choice of entries that are
 * left uncompressed. Writers pass Unix seconds from UnixSecondsOf to LocalTimestampField and
 * CentralTimestampField. Readers go through FindExtraField and ParseExtendedTimestamp, then turn
 * the seconds back with FileTimeOfUnixSeconds. The byte helpers in the anonymous namespace do no
 * bounds checks, so each caller must keep its offsets inside the buffer. Nothing here holds state
 * between calls.
 */
#include "core/archive/zip_conventions.h"

#include <algorithm>

#include "platform/file_attributes.h"
#include "platform/path.h"

namespace kestrum::core::zip {

namespace {

// Writes value least significant byte first, the order ZIP stores integers in; at + 1 must lie
// inside out.
template <std::size_t N> void Put16(std::array<std::uint8_t, N>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

template <std::size_t N> void Put32(std::array<std::uint8_t, N>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Reads two bytes little-endian; the caller must keep at + 1 inside in, as FindExtraField does by
// checking that four bytes remain.
std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

std::uint32_t Get32(std::span<const std::uint8_t> in, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    }
    return value;
}

// Only A to Z are folded, so every other character, non-ASCII letters included, compares exactly.
char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

} // namespace

std::array<std::uint8_t, kLocalTimestampFieldSize> LocalTimestampField(std::uint32_t modified, std::uint32_t accessed,
                                                                       std::uint32_t created) {
    // Layout: the ID at 0, the data size 13 at 2 (one flag byte plus three 4-byte times), the flag
    // byte at 4, then the times at 5, 9 and 13, giving 4 + 13 = 17 bytes.
    std::array<std::uint8_t, kLocalTimestampFieldSize> field{};
    Put16(field, 0, kTimestampFieldId);
    Put16(field, 2, 13);
    field[4] = kTimestampFlags;
    Put32(field, 5, modified);
    Put32(field, 9, accessed);
    Put32(field, 13, created);
    return field;
}

std::array<std::uint8_t, kCentralTimestampFieldSize> CentralTimestampField(std::uint32_t modified) {
    // The central copy announces all three times in its flag byte but carries only the
    // modification time: size 5 is the flag byte plus one 4-byte time.
    std::array<std::uint8_t, kCentralTimestampFieldSize> field{};
    Put16(field, 0, kTimestampFieldId);
    Put16(field, 2, 5);
    field[4] = kTimestampFlags;
    Put32(field, 5, modified);
    return field;
}

std::optional<std::span<const std::uint8_t>> FindExtraField(std::span<const std::uint8_t> extra, std::uint16_t id) {
    std::size_t at = 0;
    // at never passes extra.size(), because it only grows by a size already checked against what
    // remains, so the unsigned subtraction cannot wrap; an area shorter than four bytes, empty
    // included, yields nullopt.
    while (extra.size() - at >= 4) {
        const std::uint16_t fieldId = Get16(extra, at);
        const std::size_t size = Get16(extra, at + 2);
        at += 4;
        if (size > extra.size() - at) {
            break;
        }
        // A matching field of size zero comes back as an empty span, which ParseExtendedTimestamp
        // treats as no field.
        if (fieldId == id) {
            return extra.subspan(at, size);
        }
        at += size;
    }
    return std::nullopt;
}

ExtendedTimes ParseExtendedTimestamp(std::span<const std::uint8_t> extra) {
    ExtendedTimes times;
    const auto field = FindExtraField(extra, kTimestampFieldId);
    if (!field || field->empty()) {
        return times;
    }
    const std::uint8_t flags = (*field)[0];
    std::size_t pos = 1;
    // Flag bit 0 selects modified, bit 1 accessed and bit 2 created, and the present times follow
    // in that bit order. Traced on a central field: flags 7 and size 5, so modified is read at 1
    // and pos becomes 5; with no four bytes left the loop stops, and accessed and created stay
    // empty.
    std::optional<std::uint32_t>* slots[] = {&times.modified, &times.accessed, &times.created};
    for (int bit = 0; bit < 3; ++bit) {
        if ((flags & (1 << bit)) == 0) {
            continue;
        }
        if (field->size() - pos < 4) {
            break;
        }
        *slots[bit] = Get32(*field, pos);
        pos += 4;
    }
    return times;
}

std::uint32_t UnixSecondsOf(platform::FileTime time) {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    platform::UnixFromFileTime(time, seconds, nanoseconds);
    // Fractions of a second are dropped; times before 1970 become 0, and those past the 32-bit
    // range become 0xFFFFFFFF.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, 0xFFFFFFFF));
}

platform::FileTime FileTimeOfUnixSeconds(std::uint32_t seconds) {
    return platform::FileTime{(static_cast<std::uint64_t>(seconds) + platform::kFileTimeUnixEpochSeconds) *
                              platform::kFileTimeTicksPerSecond};
}

std::uint32_t DosDateTimeOf(const platform::SystemTime& local) {
    platform::SystemTime t = local;
    // Years outside the 7-bit year field (1980 plus 0 to 127) are replaced by the format's first
    // or last representable moment rather than wrapping.
    if (t.wYear < 1980) {
        t = platform::SystemTime{1980, 1, 0, 1, 0, 0, 0, 0};
    } else if (t.wYear > 2107) {
        t = platform::SystemTime{2107, 12, 0, 31, 23, 59, 58, 0};
    }
    // The date holds year minus 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in bits
    // 0 to 4. The time holds the hour in bits 11 to 15, the minute in bits 5 to 10 and half the
    // seconds in bits 0 to 4. For example, 10:30:45 gives (10<<11)|(30<<5)|22 = 21462, which reads
    // back as 10:30:44.
    const std::uint32_t date = (static_cast<std::uint32_t>(t.wYear - 1980) << 9) | (t.wMonth << 5) | t.wDay;
    const std::uint32_t time = (t.wHour << 11) | (t.wMinute << 5) | (t.wSecond / 2);
    return (date << 16) | time;
}

std::optional<platform::SystemTime> LocalTimeOfDosDateTime(std::uint32_t dosDateTime) {
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFF;
    platform::SystemTime t;
    t.wYear = static_cast<std::uint16_t>((date >> 9) + 1980);
    t.wMonth = static_cast<std::uint16_t>((date >> 5) & 0x0F);
    t.wDay = static_cast<std::uint16_t>(date & 0x1F);
    t.wHour = static_cast<std::uint16_t>(time >> 11);
    t.wMinute = static_cast<std::uint16_t>((time >> 5) & 0x3F);
    t.wSecond = static_cast<std::uint16_t>((time & 0x1F) * 2);
    platform::FileTime probe;
    // The fields can hold hours up to 31, minutes up to 63 and seconds up to 62, so those three
    // are checked here. A zero month or day, or a month of 13 to 15, is left for
    // SystemTimeToFileTime to reject, and its converted value is discarded.
    if (t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || !platform::SystemTimeToFileTime(t, probe)) {
        return std::nullopt;
    }
    return t;
}

std::uint32_t FileExternalAttributes(std::uint32_t windowsAttributes) {
    // Only these four low attribute bits are copied into the low word; any other Windows attribute
    // bit is dropped.
    constexpr std::uint32_t kKept =
        platform::kFileAttributeReadOnly | platform::kFileAttributeHidden | 0x04 | platform::kFileAttributeArchive;
    const bool readOnly = (windowsAttributes & platform::kFileAttributeReadOnly) != 0;
    // The high word is a Unix mode: a regular file with owner read, plus owner write unless the
    // file is read-only. A writable file gives 0x8180, so the result's top half is 0x8180.
    const std::uint32_t unixMode = 0x8000 | 0x0100 | (readOnly ? 0 : 0x0080);
    return (unixMode << 16) | (windowsAttributes & kKept);
}

std::uint32_t AttributesOfEntry(std::uint16_t versionMadeBy, std::uint32_t externalAttributes) {
    const unsigned host = versionMadeBy >> 8;
    // For these host bytes the low bits already are Windows attributes and are kept under mask
    // 0x37; every other host is read through the Unix mode in the high word.
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        return externalAttributes & 0x37;
    }
    const std::uint32_t unixMode = externalAttributes >> 16;
    // Entries from other hosts always come back with the archive bit set; 0x4000 in the mode adds
    // the directory bit, and a clear 0x0080 adds read-only.
    std::uint32_t attributes = platform::kFileAttributeArchive;
    if (unixMode & 0x4000) {
        attributes |= platform::kFileAttributeDirectory;
    }
    if ((unixMode & 0x0080) == 0) {
        attributes |= platform::kFileAttributeReadOnly;
    }
    return attributes;
}

bool IsStoredName(std::u16string_view fileName) {
    static constexpr std::u16string_view kStored[] = {u".Z",   u".zip", u".zoo", u".arc",
                                                      u".lzh", u".arj", u".gz",  u".tgz"};
    // The extension is compared ignoring ASCII case, so ".ZIP" and ".z" also match; an extension
    // that matches none of the list, an empty one included, means the file is deflated.
    const std::u16string_view extension = platform::FindExtension(fileName);
    return std::any_of(std::begin(kStored), std::end(kStored),
                       [&](std::u16string_view stored) { return EqualsIgnoringAsciiCase(extension, stored); });
}

} // namespace kestrum::core::zip
