// A change the user makes to the groups is saved at once, before it is reported, so that a run ended
// right after it (a logout, a closed terminal, a kill) keeps it. A save that fails takes the change
// back and says so: nothing is reported as done that is not stored.
#pragma once

#include <memory>

#include "core/groups/group_table.h"

class QWidget;

namespace kestrum::app {

inline constexpr int kStringGroupsNotSaved = 297; // "Failure in saving the Group GID file."

class GroupChange {
public:
    // Keeps the table as it is before the change.
    GroupChange();
    ~GroupChange();
    GroupChange(const GroupChange&) = delete;
    GroupChange& operator=(const GroupChange&) = delete;

    // Saves the table as it is now. False when it could not be: the table is as before the change, the
    // user has been told (a box owned by `owner`), and the run is marked failed.
    [[nodiscard]] bool Save(QWidget* owner);

private:
    std::unique_ptr<core::GroupTable> before_;
};

// String 297 with caption 158 and the warning icon, and the run marked failed.
void TellGroupsNotSaved(QWidget* owner);

} // namespace kestrum::app
