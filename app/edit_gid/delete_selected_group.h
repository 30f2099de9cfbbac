// The removal of the group in the selected row of a key-management list: the question, the removal of
// that very slot, the refill and the report.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

class QWidget;

namespace kestrum::app {

class CEditListCtrl;

// "Remove Group '<name>' ?" and "Group '<name>' has been removed." in the UI language.
QString RemovePromptText(const QString& name);
QString RemovedReportText(const QString& name);

// No selected row: nothing. Otherwise CCfmDelGroup; on its delete button the row's slot leaves the table
// (later groups move down one slot), the key store is saved, `refill` shows the table as it now is and the
// removal is reported. The removed slot, none when nothing was removed (also when the store could not be
// saved: message 297, and the group is back).
std::optional<std::size_t> DeleteSelectedGroup(QWidget& owner, CEditListCtrl& list,
                                               const std::function<void()>& refill);

} // namespace kestrum::app
