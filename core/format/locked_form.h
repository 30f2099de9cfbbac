// Whether a file has the form of a locked file before any key is tried: long enough for its header,
// and with a body whose recorded plain size fits the file's length.
#pragma once

#include <string>

namespace kestrum::core {

enum [[nodiscard]] LockedFormResult : int{
    kLockedFormWhole = 0,      // a locked file whose sizes agree; a key decides the rest
    kLockedFormDamaged = 1,    // a locked file cut short, or whose recorded sizes do not match its length
    kLockedFormNotLocked = 2,  // no locked file of this system (another tag), or one of a newer version
    kLockedFormUnreadable = 3, // missing, a folder, or it cannot be read
};

[[nodiscard]] int CheckLockedForm(const std::u16string& path);

} // namespace kestrum::core
