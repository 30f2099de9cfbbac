// Member-key files in the Work folder: sealing a plain image into a .tam file, opening one into a
// plain image, and removing the copies again.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/engine_ui.h"

namespace kestrum::core {

// A file name of the user's choice names a file directly in its folder: not empty, no '/', not
// "." or "..".
[[nodiscard]] bool IsPlainFileName(std::u16string_view name);

// <data folder>/Work/<name>, the folder made when missing; a name that is already a full path (it
// starts with '/') stays as it is. false when the path would reach 260 units or Work cannot be made.
[[nodiscard]] bool MemberKeyWorkPath(std::u16string_view name, std::u16string& path);

// The name with its extension replaced by ".tmp" (appended when it has none).
[[nodiscard]] std::u16string WithTmpExtension(std::u16string_view name);

enum [[nodiscard]] SealMemberKeyResult : int{
    kSealMemberKeyDone = 0, kSealMemberKeyNoPath = -1,
    // and the codes of SealContainer
};

// Seals the plain image into the container with the 32-byte key. The container is written under a
// hidden temporary name in its folder and renamed into place only when complete: a failure leaves
// no partial .tam and an existing file of that name as it was.
[[nodiscard]] int SealMemberKey(const std::u16string& plain, const std::u16string& container, const PasswordBytes& key);

enum [[nodiscard]] OpenMemberKeyResult : int{
    kOpenMemberKeyDone = 0,
    kOpenMemberKeyWrongKey = -16, // the digest does not match
    kOpenMemberKeyNoPath = -50,
    // and the other codes of OpenContainer
};

// Opens the container into the plain image (0600), named by plainName in Work unless a full path.
[[nodiscard]] int OpenMemberKey(const std::u16string& container, const std::u16string& plainName,
                                const PasswordBytes& key);

// Deletes the file when one is there (read-only cleared first); a folder is left alone.
void DeleteIfPresent(const std::u16string& path);

// Deletes Work/<name> and Work/<name with extension .tmp> when present.
void DeleteWorkCopy(std::u16string_view name);

} // namespace kestrum::core
