/*
 * Converts a GroupRecord to and from its packed byte form and exposes its text fields as views.
 * Writer and Reader each walk a span with their own cursor, storing integers little-endian and
 * arrays byte by byte. PackGroupRecord and ReadPackedGroupRecord must therefore visit the fields
 * in the same order. UnpackGroupRecord skips the image tag and reads the record that follows it.
 */
#include "core/groups/group_record.h"

#include <algorithm>

namespace kestrum::core {

namespace {

template <std::size_t N> std::string_view FieldText(const std::array<char, N>& field) {
    // A field with no zero byte yields its whole length.
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string_view(field.data(), static_cast<std::size_t>(end - field.begin()));
}

class Writer {
public:
    explicit Writer(std::span<std::uint8_t> out) : out_(out) {}

    // Low byte first: 0x1234 is written as 0x34, 0x12.
    void U16(std::uint16_t v) {
        out_[pos_++] = static_cast<std::uint8_t>(v);
        out_[pos_++] = static_cast<std::uint8_t>(v >> 8);
    }
    void U32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            out_[pos_++] = static_cast<std::uint8_t>(v >> shift);
        }
    }
    template <typename T, std::size_t N> void Bytes(const std::array<T, N>& field) {
        for (const T c : field) {
            out_[pos_++] = static_cast<std::uint8_t>(c);
        }
    }
    void Date(const GroupDate& d) {
        U16(d.year);
        U16(d.month);
        U16(d.day);
    }

private:
    std::span<std::uint8_t> out_;
    std::size_t pos_ = 0;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

    std::uint16_t U16() {
        // The bytes are promoted to int before the shift, so the high byte is kept.
        const auto v = static_cast<std::uint16_t>(in_[pos_] | (in_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            v |= static_cast<std::uint32_t>(in_[pos_++]) << shift;
        }
        return v;
    }
    template <typename T, std::size_t N> void Bytes(std::array<T, N>& field) {
        for (T& c : field) {
            c = static_cast<T>(in_[pos_++]);
        }
    }
    GroupDate Date() {
        GroupDate d;
        d.year = U16();
        d.month = U16();
        d.day = U16();
        return d;
    }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

} // namespace

std::string_view GroupIdText(const GroupRecord& record) {
    return FieldText(record.groupId);
}
std::string_view GroupNameText(const GroupRecord& record) {
    return FieldText(record.name);
}
std::string_view GroupRemarkText(const GroupRecord& record) {
    return FieldText(record.remark);
}

void PackGroupRecord(const GroupRecord& record, std::span<std::uint8_t, kPackedGroupRecordSize> out) {
    // Writer does not check its cursor, so the fields written must total the span size: 6 + 4 + 4
    // + 43 + 6 + 6 + 49 + 129 + 4 + 12 = 263.
    Writer w(out);
    w.Bytes(record.version);
    w.U32(record.authority);
    // A negative idLength passes through as its two's-complement bits and comes back unchanged
    // when read.
    w.U32(static_cast<std::uint32_t>(record.idLength));
    w.Bytes(record.groupId);
    w.Date(record.dateA);
    w.Date(record.dateB);
    w.Bytes(record.name);
    w.Bytes(record.remark);
    w.U32(record.passwordFlag);
    w.Bytes(record.reserved);
}

GroupRecord ReadPackedGroupRecord(std::span<const std::uint8_t, kPackedGroupRecordSize> packed) {
    GroupRecord record;
    Reader r(packed);
    r.Bytes(record.version);
    record.authority = r.U32();
    record.idLength = static_cast<std::int32_t>(r.U32());
    r.Bytes(record.groupId);
    record.dateA = r.Date();
    record.dateB = r.Date();
    r.Bytes(record.name);
    r.Bytes(record.remark);
    record.passwordFlag = r.U32();
    r.Bytes(record.reserved);
    // These overwrite the last byte of each text field, so a text as long as its whole field loses
    // its final character.
    record.groupId[kGroupIdLength] = '\0';
    record.name.back() = '\0';
    record.remark.back() = '\0';
    return record;
}

int UnpackGroupRecord(GroupRecord& record, std::span<const std::uint8_t> taggedImage) {
    // The image needs at least 4 + 263 = 267 bytes; anything after the record is ignored.
    if (taggedImage.size() < kImageTagSize + kPackedGroupRecordSize) {
        return kUnpackShortImage;
    }
    record = ReadPackedGroupRecord(taggedImage.subspan<kImageTagSize, kPackedGroupRecordSize>());
    return kUnpackDone;
}

} // namespace kestrum::core
