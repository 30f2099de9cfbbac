// The text limit of an edit as the dialog templates mean it: typing stops at the limit, while a longer
// text put in before stays whole and can only be shortened. (A line edit's maximum length would cut it.)
#pragma once

class QLineEdit;

namespace kestrum::app {

// Call once the edit holds the text it starts with.
void LimitTyping(QLineEdit& edit, int limit);

} // namespace kestrum::app
