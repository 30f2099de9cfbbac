// The wipe after the tenth wrong password, and before a password is set where none is stored: every
// copy of the key store (overwritten, then deleted) and the Login key (pw, NewPw, UpdPw) go.
#pragma once

namespace kestrum::ui {

enum WipeKeyStoreResult : int {
    kWipeNotDone = 0, // the application-data folder is unknown (nothing was done), or a copy of the store
                      // could not be deleted
    kWipeDone = 1,    // also when there was no store file
};

// With clearGroupTable the process's group table is emptied too.
int WipeKeyStore(bool clearGroupTable);

} // namespace kestrum::ui
