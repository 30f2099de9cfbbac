// The ignore list file %APPDATA%/Kestrum/ignorelst.gid: the extensions that are never locked, kept as
// an encrypted list file whose plain twin ignorelst.tmp exists only while the list is read or written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cipher/cipher_context.h"

namespace kestrum::core::settings {

inline constexpr std::u16string_view kIgnoreListFileName = u"ignorelst.gid";

[[nodiscard]] std::u16string IgnoreListPath();
// The list file's name with ".tmp" in place of its extension, in the same folder.
[[nodiscard]] std::u16string IgnoreListPlainPath();

enum [[nodiscard]] ReadIgnoreListResult : int{
    kIgnoreListRead = 0,
    kIgnoreListUnreadable = -1, // missing, damaged or not decrypted: no extension is ignored
};

// Replaces `extensions` with the list in file order; empty on failure.
[[nodiscard]] int ReadIgnoreList(CipherContext& context, std::vector<std::u16string>& extensions);

enum [[nodiscard]] SaveIgnoreListResult : int{
    kIgnoreListSaved = 0,
    kIgnoreListPlainNotWritten = -1, // the plain twin could not be made; the old list stays
    kIgnoreListNotEncrypted = -2,    // the encryption or its replacement failed; the old list stays
};

// Writes the entries in order. The new list replaces the old one only once it is complete.
[[nodiscard]] int SaveIgnoreList(CipherContext& context, const std::vector<std::u16string>& extensions);

} // namespace kestrum::core::settings
