#include "core/groups/typed_password.h"

#include "core/groups/group_store.h"
#include "core/login/login_password.h"

namespace kestrum::core {

int CheckTypedPassword(std::u16string_view typed) {
    const int verified = VerifyLoginPassword(typed);
    if (verified == kPasswordMatches) {
        return kTypedPasswordRight;
    }
    // Without settings to read nothing could be written again either; the store stays as it is.
    if (verified == kStoredPasswordUnreadable) {
        return kStoredValueUnreadable;
    }
    if (!typed.empty() && StoreFileOpensUnder(GroupStoreFilePath(), typed)) {
        // The store's key is made from the stored password: `pw` must hold this one for the groups to load.
        return WriteLoginPassword(typed) == kPasswordWritten ? kTypedPasswordRight : kTypedPasswordNotKept;
    }
    switch (verified) {
    case kStoredPasswordDamaged:
        return kStoredValueDamaged;
    case kStoredPasswordNotDecodable:
        return kStoredValueNotDecodable;
    default:
        return kTypedPasswordWrong;
    }
}

} // namespace kestrum::core
