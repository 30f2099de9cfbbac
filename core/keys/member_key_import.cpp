#include "core/keys/member_key_import.h"

#include <vector>

#include "core/cipher/cipher_context.h"
#include "core/engine/engine_paths.h"
#include "core/format/plain_twin.h"
#include "core/format/sealed_container.h"
#include "core/format/wipe.h"
#include "core/groups/group_table.h"
#include "core/groups/secret_bytes.h"
#include "core/keys/member_key_image.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

constexpr int kRegistrationMode = 2;

// Opens the container in memory into plain, `kept` bytes of it; the codes of OpenContainerBytes.
[[nodiscard]] int OpenMemberKey(const std::vector<std::uint8_t>& container, const PasswordBytes& key,
                                SecretBytes& plain, std::size_t& kept) {
    plain.Resize(container.size());
    CipherContext context;
    return OpenContainerBytes(context, container, key, plain.span(), kept);
}

enum NeedsPasswordResult : int {
    kNoMemberKey = -1, // it does not open as a container at all
    kPasswordNotNeeded = 0,
    kPasswordNeeded = 1,
};

// Whether the member key opens only with a password: it does not open with 32 zero bytes, or it does and
// its password flag is set.
[[nodiscard]] int NeedsMemberPassword(ImportWorkRecord& work, const std::vector<std::uint8_t>& container) {
    SecretBytes plain;
    std::size_t kept = 0;
    const PasswordBytes none{};
    const int opened = OpenMemberKey(container, none, plain, kept);
    if (opened == kOpenContainerNotContainer) {
        return kNoMemberKey;
    }
    return opened == kOpenContainerDone && IsUnprotectedMemberKey(work, plain.span().first(kept)) == 1
               ? kPasswordNotNeeded
               : kPasswordNeeded;
}

} // namespace

int ImportMemberKey(EngineUi& ui, ImportWorkRecord& work, const std::u16string& tamPath) {
    if (CountUsedSlots() >= kGroupTableSlots) {
        return kImportTableFull;
    }
    if (tamPath.size() >= platform::kMaxPath) {
        return kImportNoWorkPath;
    }
    if (IsLinkAtName(tamPath)) {
        ui.Message(kStringItemIsLink, MB_OK | MB_ICONWARNING);
        return kImportRefused;
    }
    std::vector<std::uint8_t> container;
    // A file that is no member key at all could never open: no password is asked for it. Every
    // member key has the one size; a larger file is not read.
    const int needs =
        ReadPlainFile(tamPath, container, kMemberKeyFileBytes) ? NeedsMemberPassword(work, container) : kNoMemberKey;
    if (needs == kNoMemberKey) {
        ShowMemberKeyError(ui, kMemberKeyBroken);
        return kImportNotOpened;
    }

    PasswordBytes key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    if (needs == kPasswordNeeded && ui.AskMemberPassword(kRegistrationMode, key) != IDOK) {
        return kImportCancelled;
    }
    SecretBytes plain;
    std::size_t kept = 0;
    const int opened = OpenMemberKey(container, key, plain, kept);
    if (opened == kOpenContainerDigestMismatch) {
        return kImportWrongPassword;
    }
    if (opened != kOpenContainerDone) {
        ShowMemberKeyError(ui, kMemberKeyBroken);
        return kImportNotOpened;
    }
    const int check = CheckMemberKeyImage(work, plain.span().first(kept));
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
