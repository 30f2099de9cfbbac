#include "core/keys/member_key_import.h"

#include "core/format/sealed_container.h"
#include "core/format/wipe.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_files.h"
#include "core/keys/member_key_image.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace kestrum::core {

namespace {

constexpr int kRegistrationMode = 2;

[[nodiscard]] std::u16string PlainNameOf(const std::u16string& tamPath) {
    return WithTmpExtension(platform::FindFileName(tamPath));
}

// Every member key has the one size; a larger file is never opened, let alone decrypted into Work.
[[nodiscard]] bool HasMemberKeySize(const std::u16string& tamPath) {
    std::uint64_t size = 0;
    return platform::GetFileSize(tamPath, size) == platform::FileResult::Ok && size <= kMemberKeyFileBytes;
}

} // namespace

int NeedsMemberPassword(ImportWorkRecord& work, const std::u16string& tamPath) {
    const std::u16string name = PlainNameOf(tamPath);
    const PasswordBytes none{};
    const int opened = OpenMemberKey(tamPath, name, none);
    if (opened == kOpenMemberKeyNoPath) {
        return kNeedsPasswordNoPath;
    }
    std::u16string plain;
    if (!MemberKeyWorkPath(name, plain)) {
        return kNeedsPasswordNoPath;
    }
    const bool unprotected = opened == kOpenContainerDone && IsUnprotectedMemberKey(work, plain) == 1;
    DeleteIfPresent(plain);
    return unprotected ? kNoPasswordNeeded : kPasswordNeeded;
}

int ImportMemberKey(EngineUi& ui, ImportWorkRecord& work, const std::u16string& tamPath) {
    if (CountUsedSlots() >= kGroupTableSlots) {
        return kImportTableFull;
    }
    // A file that is no member key at all could never open: no password is asked for it.
    if (!HasMemberKeySize(tamPath) || IsContainer(tamPath) != kIsContainerYes) {
        ShowMemberKeyError(ui, kMemberKeyBroken);
        return kImportNotOpened;
    }
    const int needs = NeedsMemberPassword(work, tamPath);
    if (needs == kNeedsPasswordNoPath) {
        return kImportNoWorkPath;
    }
    PasswordBytes key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    if (needs == kPasswordNeeded && ui.AskMemberPassword(kRegistrationMode, key) != IDOK) {
        return kImportCancelled;
    }

    const std::u16string name = PlainNameOf(tamPath);
    std::u16string plain;
    if (!MemberKeyWorkPath(name, plain)) {
        return kImportNoWorkPath;
    }
    const int opened = OpenMemberKey(tamPath, name, key);
    if (opened != kOpenMemberKeyDone) {
        DeleteIfPresent(plain);
        if (opened == kOpenMemberKeyWrongKey) {
            return kImportWrongPassword;
        }
        ShowMemberKeyError(ui, kMemberKeyBroken);
        return kImportNotOpened;
    }
    const int check = CheckMemberKeyImage(work, plain);
    DeleteIfPresent(plain);
    if (check != kMemberKeyValid) {
        ShowMemberKeyError(ui, check, work.existingName);
        return kImportRefused;
    }
    if (AddGroup(work.record, work.relativeDates) != kGroupAppended) {
        return kImportTableFull;
    }
    return kImportRegistered;
}

} // namespace kestrum::core
