// Whether a program may be started on this user's behalf: one that another user could have replaced,
// or put in a folder another user can change, is not.
#pragma once

#include <string>

namespace kestrum::update {

// The program's path with every link resolved, when the file is a plain executable file and it and each
// folder above it belong to this user or to root and can be written by nobody else (a shared folder
// with the sticky bit counts as closed, as no other user can move what is ours in it). Empty otherwise.
std::u16string TrustedProgramPath(const std::u16string& program);

} // namespace kestrum::update
