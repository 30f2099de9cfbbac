// Whether a password typed at a login lets the user in. The key store decides where the stored value
// cannot: a password that opens it is the user's, whatever `pw` has become, and `pw` is written again with
// it. Only a password that differs from a readable stored one and opens no store is a wrong one.
#pragma once

#include <string_view>

namespace kestrum::core {

enum [[nodiscard]] CheckTypedPasswordResult : int{
    kTypedPasswordWrong = 0,   // differs from the readable stored password and does not open the store
    kTypedPasswordRight = 1,   // the stored password, or one that opens the store and is now stored
    kTypedPasswordNotKept = 2, // opens the store, but `pw` could not be written with it
    // The entry opens no store and cannot be compared with the stored value; it is no wrong entry:
    kStoredValueDamaged = 3,      // `pw` holds no password text
    kStoredValueNotDecodable = 4, // `pw` holds bytes that are no text of the user's code page
    kStoredValueUnreadable = 5,   // the settings cannot be read now
};

[[nodiscard]] int CheckTypedPassword(std::u16string_view typed);

} // namespace kestrum::core
