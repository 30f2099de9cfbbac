#include "core/keys/member_key_writer.h"

#include "core/format/wipe.h"
#include "core/fs/path_append.h"
#include "core/keys/member_key_files.h"
#include "core/keys/member_key_image.h"
#include "platform/file.h"
#include "platform/folders.h"

namespace kestrum::core {

namespace {

constexpr int kPathTooLongString = 295;

// Writes the plain image (0600, truncating) and seals it into the target; the plain image stays
// for DeleteWorkCopy only when the member key was made.
[[nodiscard]] int WriteMemberKey(const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                                 const GroupDate& dateB, const std::u16string& plainPath, const std::u16string& target,
                                 const PasswordBytes& key) {
    MemberKeyImage image = BuildMemberKeyImage(source, authority, dateA, dateB);
    detail::WipeOnExit wipeImage(image.data(), image.size());
    platform::File plain;
    if (plain.Open(plainPath, "wb", platform::FileShare::Exclusive, platform::FileCreation::Private) !=
        platform::FileResult::Ok) {
        DeleteIfPresent(plainPath);
        return kMemberKeyNotWritten;
    }
    const bool written = plain.Write(image.data(), image.size()) == image.size();
    if (plain.Close() != platform::FileResult::Ok || !written) {
        DeleteIfPresent(plainPath);
        return kMemberKeyNotWritten;
    }
    if (SealMemberKey(plainPath, target, key) != kSealMemberKeyDone) {
        DeleteIfPresent(plainPath);
        return kMemberKeyNotWritten;
    }
    return kMemberKeyWritten;
}

} // namespace

int WriteMemberKeyForMail(const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                          const GroupDate& dateB, const std::u16string& fileName, const PasswordBytes& key) {
    std::u16string target;
    std::u16string plain;
    if (!IsPlainFileName(fileName) || !MemberKeyWorkPath(fileName, target) ||
        !MemberKeyWorkPath(WithTmpExtension(fileName), plain)) {
        return kMemberKeyNotWritten;
    }
    return WriteMemberKey(source, authority, dateA, dateB, plain, target, key);
}

int WriteMemberKeyToDesktop(EngineUi& ui, const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                            const GroupDate& dateB, const std::u16string& fileName, const PasswordBytes& key) {
    if (!IsPlainFileName(fileName)) {
        return kMemberKeyNotWritten;
    }
    std::u16string target = platform::DesktopFolder();
    std::u16string plain;
    if (AppendPath(target, fileName) != kAppendPathDone || !MemberKeyWorkPath(WithTmpExtension(fileName), plain)) {
        ShowMemberKeyPathTooLong(ui);
        return kMemberKeyNotWritten;
    }
    return WriteMemberKey(source, authority, dateA, dateB, plain, target, key);
}

void ShowMemberKeyPathTooLong(EngineUi& ui) {
    ui.Message(kPathTooLongString, MB_OK | MB_ICONWARNING);
}

} // namespace kestrum::core
