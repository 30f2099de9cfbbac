// Path text for packing and unpacking: lexical canonical forms, parents and containment.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::core::zip {

// Drops empty and "." steps and resolves ".." against the step before it, without asking the file
// system; a trailing "/" goes. An absolute path stays absolute ("/.." is "/"); a relative one keeps
// the ".." steps it cannot resolve, and the empty relative path is ".".
std::u16string CanonicalPath(std::u16string_view path);

// CanonicalPath of the path taken from the process's current folder when it is relative, so that
// names cut from it at a fixed position stay whole.
std::u16string AbsoluteCanonicalPath(std::u16string_view path);

// The canonical parent folder ("/" for a top-level item, "." for a lone relative name).
std::u16string ParentFolder(std::u16string_view path);

// Whether the canonical form of `path` is `folder`'s canonical form or lies below it.
bool LiesWithin(std::u16string_view path, std::u16string_view folder);

// Whether `inner` lies in or below `outer` once both are resolved by the file system (links
// included); false when either cannot be resolved.
bool ResolvedWithin(const std::u16string& inner, const std::u16string& outer);

} // namespace kestrum::core::zip
