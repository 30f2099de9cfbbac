#include "core/keys/member_key_check.h"

#include <algorithm>
#include <cstring>

#include "core/cipher/sha256.h"
#include "core/format/byte_order.h"
#include "core/format/wipe.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_image.h"
#include "platform/code_page.h"

namespace kestrum::core {

namespace {

// Offsets in the image (the record starts after the 4-byte tag).
constexpr std::size_t kIdLengthAt = kImageTagSize + 10;
constexpr std::size_t kIdEndAt = kImageTagSize + 14 + kGroupIdLength;

constexpr std::size_t kShownNameUnits = 49;

constexpr int kFirstErrorString = 256; // code 2; codes 2 to 7 are strings 256 to 261

// Reads at most `limit` bytes of the file; false when it cannot be opened or read. `size` is the
// file's whole size.
[[nodiscard]] bool IsAllRelative(const GroupRecord& r) {
    for (const GroupDate* d : {&r.dateA, &r.dateB}) {
        if (d->year != kRelativeDateWord || d->month != kRelativeDateWord || d->day != kRelativeDateWord) {
            return false;
        }
    }
    return true;
}

// 0/0/0, or a calendar date the date rules can judge.
[[nodiscard]] bool IsUsableDate(const GroupDate& d) {
    return !IsDateSet(d) || (d.year >= 1900 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31);
}

[[nodiscard]] bool HasPassed(const GroupDate& d) {
    return IsDateSet(d) && IsDateNotPassed(d) == 0;
}

[[nodiscard]] std::u16string ShownName(const GroupRecord& held) {
    std::u16string name;
    // Bytes that do not convert show as replacement characters in a shown name.
    (void)platform::FromAnsi(GroupNameText(held), name);
    if (name.size() > kShownNameUnits) {
        name.resize(kShownNameUnits);
    }
    return name;
}

} // namespace

int CheckMemberKeyImage(ImportWorkRecord& work, std::span<const std::uint8_t> plain) {
    // Every check below reads fixed offsets up to the last byte of the digest.
    if (plain.size() != kMemberKeyImageBytes) {
        return kMemberKeyBroken;
    }
    const std::span<const std::uint8_t, kMemberKeyImageBytes> image = plain.first<kMemberKeyImageBytes>();
    // The image has the fixed size checked above, which always unpacks.
    (void)UnpackGroupRecord(work.record, image);

    const MemberKeyKind kind = ClassifyMemberKeyAuthority(detail::LoadLe32(image.data() + kImageTagSize + 6));
    work.relativeDates = kind == MemberKeyKind::FreeZiz ? 1 : 0;

    if (std::memcmp(image.data(), kMemberKeyTag, sizeof kMemberKeyTag) != 0) {
        return kMemberKeyBroken;
    }
    if (kind == MemberKeyKind::Invalid) {
        return kMemberKeyBadAuthority;
    }
    // The table's users rely on 42 characters and a zero byte.
    if (static_cast<std::int32_t>(detail::LoadLe32(image.data() + kIdLengthAt)) != kGroupIdFieldSize ||
        image[kIdEndAt] != 0) {
        return kMemberKeyBadIdLength;
    }
    if (const auto slot = FindGroupSlot(GroupIdText(work.record))) {
        work.existingName = ShownName(TheGroupTable()[*slot]);
        return kMemberKeyGroupHeld;
    }
    if (!(kind == MemberKeyKind::FreeZiz && IsAllRelative(work.record))) {
        if (!IsUsableDate(work.record.dateA) || !IsUsableDate(work.record.dateB)) {
            return kMemberKeyBroken;
        }
        if (HasPassed(work.record.dateA) && HasPassed(work.record.dateB)) {
            return kMemberKeyExpired;
        }
    }
    std::uint8_t digest[kSha256DigestBytes];
    Sha256Digest(image.data(), static_cast<std::int32_t>(kMemberKeyDigestOffset), digest);
    if (std::memcmp(digest, image.data() + kMemberKeyDigestOffset, sizeof digest) != 0) {
        return kMemberKeyDigestMismatch;
    }
    return kMemberKeyValid;
}

int IsUnprotectedMemberKey(ImportWorkRecord& work, std::span<const std::uint8_t> plain) {
    if (UnpackGroupRecord(work.record, plain) != kUnpackDone) {
        return 0;
    }
    return work.record.passwordFlag == 0 ? 1 : 0;
}

void ShowMemberKeyError(EngineUi& ui, int code, const std::u16string& existingName) {
    if (code < kMemberKeyBroken || code > kMemberKeyDigestMismatch) {
        return;
    }
    const int id = kFirstErrorString + (code - kMemberKeyBroken);
    if (code != kMemberKeyGroupHeld) {
        ui.Message(id, MB_OK | MB_ICONWARNING);
        return;
    }
    std::u16string text = ui.Text(id);
    if (const auto at = text.find(u"%s"); at != std::u16string::npos) {
        text.replace(at, 2, existingName);
    }
    ui.MessageText(text, MB_OK | MB_ICONWARNING);
}

} // namespace kestrum::core
