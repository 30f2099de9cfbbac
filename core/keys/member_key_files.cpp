#include "core/keys/member_key_files.h"

#include "core/cipher/cipher_context.h"
#include "core/engine/engine_paths.h"
#include "core/engine/job_folder.h"
#include "core/format/cancel_flags.h"
#include "core/format/plain_twin.h"
#include "core/format/sealed_container.h"
#include "core/fs/path_append.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

void ClearCancelFlags() {
    EncryptCancelFlag = false;
    DecryptCancelFlag = false;
}

[[nodiscard]] bool IsFullPath(std::u16string_view name) {
    return !name.empty() && name.front() == u'/';
}

} // namespace

bool IsPlainFileName(std::u16string_view name) {
    return !name.empty() && name.find(u'/') == std::u16string_view::npos && name != u"." && name != u"..";
}

bool MemberKeyWorkPath(std::u16string_view name, std::u16string& path) {
    if (IsFullPath(name)) {
        if (name.size() >= platform::kMaxPath) {
            return false;
        }
        path = name;
        return true;
    }
    std::u16string composed = DataSubFolder(u"Work");
    if (composed.empty() || AppendPath(composed, name) != kAppendPathDone) {
        return false;
    }
    path = std::move(composed);
    return true;
}

std::u16string WithTmpExtension(std::u16string_view name) {
    return WithoutExtension(name) + u".tmp";
}

void DeleteIfPresent(const std::u16string& path) {
    const std::uint32_t attributes = platform::GetFileAttributes(path);
    if (attributes == platform::kInvalidFileAttributes || (attributes & platform::kFileAttributeDirectory) != 0) {
        return;
    }
    DropPlainFile(path);
}

int SealMemberKey(const std::u16string& plain, const std::u16string& container, const PasswordBytes& key) {
    std::u16string plainPath;
    std::u16string containerPath;
    if (!MemberKeyWorkPath(plain, plainPath) || !MemberKeyWorkPath(container, containerPath)) {
        return kSealMemberKeyNoPath;
    }
    ClearCancelFlags();
    std::u16string partial;
    if (platform::MakeTempFileName(std::u16string(platform::FindFolder(containerPath)), u".KSM", u".tam", partial) !=
        platform::FileResult::Ok) {
        return kSealContainerNotCreated;
    }
    CipherContext context;
    int result = SealContainer(context, plainPath, partial, key);
    if (result == kSealContainerDone && platform::MoveFileReplace(partial, containerPath) != platform::FileResult::Ok) {
        result = kSealContainerNotCreated;
    }
    if (result != kSealContainerDone) {
        DeleteIfPresent(partial);
    }
    return result;
}

int OpenMemberKey(const std::u16string& container, const std::u16string& plainName, const PasswordBytes& key) {
    std::u16string plainPath;
    if (!MemberKeyWorkPath(plainName, plainPath) || container.size() >= platform::kMaxPath) {
        return kOpenMemberKeyNoPath;
    }
    ClearCancelFlags();
    CipherContext context;
    return OpenContainer(context, container, plainPath, key);
}

void DeleteWorkCopy(std::u16string_view name) {
    if (!IsPlainFileName(name)) {
        return;
    }
    for (const std::u16string& each : {std::u16string(name), WithTmpExtension(name)}) {
        std::u16string path;
        if (MemberKeyWorkPath(each, path)) {
            DeleteIfPresent(path);
        }
    }
}

} // namespace kestrum::core
