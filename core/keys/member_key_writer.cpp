#include "core/keys/member_key_writer.h"

#include <vector>

#include "core/cipher/cipher_context.h"
#include "core/engine/job_folder.h"
#include "core/engine/place_file.h"
#include "core/format/plain_twin.h"
#include "core/format/sealed_container.h"
#include "core/format/wipe.h"
#include "core/fs/path_append.h"
#include "core/keys/member_key_files.h"
#include "core/keys/member_key_image.h"
#include "platform/dir_listing.h"
#include "platform/folders.h"
#include "platform/path.h"

namespace kestrum::core {

namespace {

constexpr int kPathTooLongString = 295;

// The image sealed in memory under the member password's key.
[[nodiscard]] bool SealMemberKey(const MemberKeyImage& image, const PasswordBytes& key,
                                 std::vector<std::uint8_t>& sealed) {
    CipherContext context;
    return SealContainerBytes(context, image, key, sealed) == kSealContainerDone;
}

// Seals the image in memory and places the member key at target through a job's work folder: the
// target holds the old file or the whole new one, and the image, its group ID in clear, never
// reaches a disk. A folder of the target's name is left alone.
[[nodiscard]] int WriteMemberKey(const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                                 const GroupDate& dateB, const std::u16string& target, const PasswordBytes& key) {
    if (platform::ItemKind(target) == platform::EntryKind::Directory) {
        return kMemberKeyNotWritten;
    }
    MemberKeyImage image = BuildMemberKeyImage(source, authority, dateA, dateB);
    detail::WipeOnExit wipeImage(image.data(), image.size());
    std::vector<std::uint8_t> sealed;
    if (!SealMemberKey(image, key, sealed)) {
        return kMemberKeyNotWritten;
    }
    JobFolders job;
    if (!job.Create("member-key")) {
        return kMemberKeyNotWritten;
    }
    std::u16string finished = job.work();
    const Placement how{.hiddenPrefix = u".KSM"};
    if (AppendPath(finished, platform::FindFileName(target)) != kAppendPathDone || !WritePlainFile(finished, sealed) ||
        PlaceFinishedFile(finished, target, how, job.journal()) != kPlaceFileDone) {
        return kMemberKeyNotWritten;
    }
    return kMemberKeyWritten;
}

} // namespace

int WriteMemberKeyForMail(const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                          const GroupDate& dateB, const std::u16string& fileName, const PasswordBytes& key) {
    std::u16string target;
    if (!IsPlainFileName(fileName) || !MemberKeyWorkPath(fileName, target)) {
        return kMemberKeyNotWritten;
    }
    return WriteMemberKey(source, authority, dateA, dateB, target, key);
}

int WriteMemberKeyToDesktop(EngineUi& ui, const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                            const GroupDate& dateB, const std::u16string& fileName, const PasswordBytes& key) {
    if (!IsPlainFileName(fileName)) {
        return kMemberKeyNotWritten;
    }
    std::u16string target = platform::DesktopFolder();
    if (AppendPath(target, fileName) != kAppendPathDone) {
        ShowMemberKeyPathTooLong(ui);
        return kMemberKeyNotWritten;
    }
    return WriteMemberKey(source, authority, dateA, dateB, target, key);
}

void ShowMemberKeyPathTooLong(EngineUi& ui) {
    ui.Message(kPathTooLongString, MB_OK | MB_ICONWARNING);
}

} // namespace kestrum::core
