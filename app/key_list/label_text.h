// Group names and remarks as the group table keeps them: 8-bit text in the thread code page, which has to
// hold every character typed, or the stored label would read "??" without a word.
#pragma once

#include <QString>

class QWidget;

namespace kestrum::app {

inline constexpr int kStringUnstorableLabel = 640;

// False, after warning kStringUnstorableLabel in a box owned by `owner`, when the code page lacks a
// character of either text.
bool AcceptStorableLabel(QWidget& owner, const QString& name, const QString& remark);

} // namespace kestrum::app
