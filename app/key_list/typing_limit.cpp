#include "app/key_list/typing_limit.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace kestrum::app {

namespace {

// A change is refused when it makes the text longer than both the limit and the text before it.
class TypingLimitValidator : public QValidator {
public:
    TypingLimitValidator(QLineEdit& edit, int limit)
        : QValidator(&edit), limit_(limit), room_(std::max<qsizetype>(limit, edit.text().size())) {
        connect(&edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { room_ = std::max<qsizetype>(limit_, text.size()); });
    }

    State validate(QString& input, int&) const override { return input.size() <= room_ ? Acceptable : Invalid; }

private:
    int limit_;
    qsizetype room_;
};

} // namespace

void LimitTyping(QLineEdit& edit, int limit) {
    edit.setValidator(new TypingLimitValidator(edit, limit));
}

} // namespace kestrum::app
