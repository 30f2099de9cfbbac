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
[[nodiscard]] int OpenInMemory(const std::vector<std::uint8_t>& container, const PasswordBytes& key, SecretBytes& plain,
                               std::size_t& kept) {
    plain.Resize(container.size());
    CipherContext context;
    return OpenContainerBytes(context, container, key, plain.span(), kept);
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
    SecretBytes plain;
    std::size_t kept = 0;
    const PasswordBytes none{};
    // A file that is no member key at all could never open: no password is asked for it. Every
    // member key has the one size; a larger file is not read.
    const int unprotected = ReadPlainFile(tamPath, container, kMemberKeyFileBytes)
                                ? OpenInMemory(container, none, plain, kept)
                                : kOpenContainerNotContainer;
    if (unprotected == kOpenContainerNotContainer) {
        ShowMemberKeyError(ui, kMemberKeyBroken);
        return kImportNotOpened;
    }
    const bool needsPassword =
        unprotected != kOpenContainerDone || IsUnprotectedMemberKeyBytes(work, plain.span().first(kept)) != 1;

    PasswordBytes key{};
    detail::WipeOnExit wipeKey(key.data(), key.size());
    if (needsPassword && ui.AskMemberPassword(kRegistrationMode, key) != IDOK) {
        return kImportCancelled;
    }
    const int opened = OpenInMemory(container, key, plain, kept);
    if (opened == kOpenContainerDigestMismatch) {
        return kImportWrongPassword;
    }
    if (opened != kOpenContainerDone) {
        ShowMemberKeyError(ui, kMemberKeyBroken);
        return kImportNotOpened;
    }
    const int check = CheckMemberKeyBytes(work, plain.span().first(kept));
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
