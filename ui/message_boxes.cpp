/*
 * Builds and runs Windows-style message boxes on QMessageBox. The MB_ flags pick the icon, the
 * buttons and the default button. Each button carries its Windows answer in a property, and the
 * clicked button's property becomes the result. ShowText builds the box and reads it back into a
 * MessageBoxRecord, then settles the answer in a fixed order: a pending quit, then stderr mode,
 * then scripted mode, and otherwise a real modal run under a ModalRunner::ForeignModal. One
 * process-wide Script holds the mode flags, the answer queue and the records, and records are kept
 * only while scripted is set.
 */
#include "ui/message_boxes.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <deque>
#include <memory>

#include "ui/kestrum_dialog.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

// Process-wide test state reached only through TheScript; Reset replaces it whole.
struct Script {
    bool scripted = false;
    bool onStandardError = false;
    // Taken front first, one per box in scripted mode; when it is empty the box takes its default
    // answer and is marked unscripted.
    std::deque<int> answers;
    std::vector<MessageBoxRecord> records;
};

// A function-local static, so the state exists on first use whatever the order of static
// initialisation.
Script& TheScript() {
    static Script script;
    return script;
}

// One button: the Windows answer it returns, the string key of its label for TemplateText, and the
// Qt role that places it.
struct ButtonSpec {
    int answer;
    const char* label;
    QMessageBox::ButtonRole role;
};

// The buttons of one MB_ set, left to right.
std::vector<ButtonSpec> ButtonsOf(unsigned buttons) {
    switch (buttons) {
    case core::MB_OKCANCEL:
        return {{core::IDOK, "msgbox.ok", QMessageBox::AcceptRole},
                {core::IDCANCEL, "msgbox.cancel", QMessageBox::RejectRole}};
    case core::MB_YESNOCANCEL:
        return {{core::IDYES, "msgbox.yes", QMessageBox::YesRole},
                {core::IDNO, "msgbox.no", QMessageBox::NoRole},
                {core::IDCANCEL, "msgbox.cancel", QMessageBox::RejectRole}};
    case core::MB_YESNO:
        return {{core::IDYES, "msgbox.yes", QMessageBox::YesRole}, {core::IDNO, "msgbox.no", QMessageBox::NoRole}};
    default:
        return {{core::IDOK, "msgbox.ok", QMessageBox::AcceptRole}};
    }
}

// Anything but the three multi-button sets falls back to MB_OK, so ButtonsOf's default branch and
// the record agree on a single OK button.
unsigned ButtonSet(unsigned flags) {
    const unsigned buttons = flags & core::kMbButtonsMask;
    if (buttons == core::MB_OKCANCEL || buttons == core::MB_YESNOCANCEL || buttons == core::MB_YESNO) {
        return buttons;
    }
    return core::MB_OK;
}

QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & core::kMbIconMask) {
    case core::MB_ICONERROR:
        return QMessageBox::Critical;
    case core::MB_ICONQUESTION:
        return QMessageBox::Question;
    case core::MB_ICONWARNING:
        return QMessageBox::Warning;
    case core::MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The inverse of IconOf, so the record reports the icon the box really got; NoIcon and any other
// icon give 0.
unsigned IconFlag(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Critical:
        return core::MB_ICONERROR;
    case QMessageBox::Question:
        return core::MB_ICONQUESTION;
    case QMessageBox::Warning:
        return core::MB_ICONWARNING;
    case QMessageBox::Information:
        return core::MB_ICONINFORMATION;
    default:
        return 0;
    }
}

// Dynamic property name under which Build stores each button's answer and AnswerOf reads it back.
const char* kAnswerProperty = "kestrumAnswer";

// QMessageBox would take No for Escape and the close box; a Windows box without Cancel (and
// with more than OK) answers neither.
class WindowsMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // Set by Build; false when the box has no escape button, which makes both Escape and the close
    // box do nothing.
    bool escapeAnswers = true;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && !escapeAnswers) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!escapeAnswers) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// Gives kNoAnswer when no button was clicked, as after the quit callback calls done.
int AnswerOf(const QAbstractButton* button) {
    return button ? button->property(kAnswerProperty).toInt() : core::kNoAnswer;
}

// What the built box shows, read back from it.
MessageBoxRecord Describe(const QMessageBox& box, unsigned flags, bool owned) {
    MessageBoxRecord record;
    record.text = box.text();
    record.caption = box.windowTitle();
    record.icon = IconFlag(box.icon());
    record.buttons = ButtonSet(flags);
    // Read from the built box, so MB_DEFBUTTON2 on a one-button box reports the first button's
    // answer, as Build chose it.
    record.defaultAnswer = AnswerOf(box.defaultButton());
    record.owned = owned;
    return record;
}

} // namespace

QMessageBox* MessageBoxes::Build(const QString& text, unsigned flags, const QString& caption, QWidget* owner) {
    // The caller owns the returned box. Plain text format keeps the message from being read as
    // rich text.
    auto* box = new WindowsMessageBox(owner);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(caption);
    box->setIcon(IconOf(flags));
    const std::vector<ButtonSpec> specs = ButtonsOf(ButtonSet(flags));
    std::vector<QPushButton*> buttons;
    for (const ButtonSpec& entry : specs) {
        QPushButton* button = box->addButton(TemplateText(QString::fromLatin1(entry.label)), entry.role);
        button->setProperty(kAnswerProperty, entry.answer);
        buttons.push_back(button);
    }
    // The second button is the default only when it exists; e.g. MB_OK|MB_DEFBUTTON2 keeps index
    // 0, and any other default bits give the first button.
    const std::size_t defaultIndex =
        (flags & core::kMbDefaultMask) == core::MB_DEFBUTTON2 && buttons.size() > 1 ? 1 : 0;
    box->setDefaultButton(buttons[defaultIndex]);
    // Escape answers Cancel where there is one, OK on a box with OK alone, and nothing on Yes/No.
    QPushButton* escape = nullptr;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // OK/Cancel gets its second button, Yes/No/Cancel its third, OK alone its only one; Yes/No
        // matches nothing, so escape stays null.
        if (specs[i].answer == core::IDCANCEL || (specs.size() == 1 && specs[i].answer == core::IDOK)) {
            escape = buttons[i];
        }
    }
    box->setEscapeButton(escape);
    box->escapeAnswers = escape != nullptr;
    if (escape == nullptr) {
        // Without an escape button the close box is removed too, matching the ignored closeEvent.
        box->setWindowFlags(box->windowFlags() & ~Qt::WindowCloseButtonHint);
    }
    // A box narrower than its caption shows it cut short in the title bar ("Kes…730").
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // A spacer in a new bottom row spanning every column holds the box at least as wide as the
        // caption needs in the title bar.
        const int width = TitleBarWidth(*box, caption);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

int MessageBoxes::Show(int id, unsigned flags, int captionId, QWidget* owner) {
    return ShowText(LoadString(id), flags, LoadString(captionId), owner);
}

int MessageBoxes::ShowText(const QString& text, unsigned flags, int captionId, QWidget* owner) {
    return ShowText(text, flags, LoadString(captionId), owner);
}

int MessageBoxes::ShowText(const QString& text, unsigned flags, const QString& caption, QWidget* owner) {
    Script& script = TheScript();
    std::unique_ptr<QMessageBox> box(Build(text, flags, caption, owner));
    // Taken before any answer, so the record describes the box even when it is never shown.
    MessageBoxRecord record = Describe(*box, flags, owner != nullptr);

    // A quit beats every mode: nothing is shown and kNoAnswer is returned, yet a scripted run
    // still records the box.
    if (ModalRunner::QuitRequested()) {
        record.shown = false;
        record.answer = core::kNoAnswer;
    } else if (script.onStandardError) {
        // No display: one line for the terminal, and the box's default answer.
        const QString line = caption + QStringLiteral(": ") + QString(text).replace(u'\n', u' ') + u'\n';
        // Newlines become spaces so the message stays on one terminal line.
        std::fputs(line.toLocal8Bit().constData(), stderr);
        record.answer = record.defaultAnswer;
    } else if (script.scripted) {
        if (script.answers.empty()) {
            record.unscripted = true;
            record.answer = record.defaultAnswer;
        } else {
            record.answer = script.answers.front();
            script.answers.pop_front();
        }
    } else {
        QMessageBox* shown = box.get();
        // While exec runs, a quit request ends the box through done(kNoAnswer); the ForeignModal
        // destructor then passes the quit on to the next loop out.
        ModalRunner::ForeignModal modal(*shown, [shown] { shown->done(core::kNoAnswer); });
        shown->exec();
        record.answer = AnswerOf(shown->clickedButton());
    }
    // The quit and stderr paths are recorded too when scripted is set.
    if (script.scripted) {
        script.records.push_back(record);
    }
    return record.answer;
}

void MessageBoxes::SetScripted(bool scripted) {
    TheScript().scripted = scripted;
}

void MessageBoxes::SetStandardErrorOnly(bool onStandardError) {
    TheScript().onStandardError = onStandardError;
}

// Queuing an answer turns scripted mode on, so a test needs no separate SetScripted call.
void MessageBoxes::SetNextAnswer(int answer) {
    TheScript().scripted = true;
    TheScript().answers.push_back(answer);
}

const std::vector<MessageBoxRecord>& MessageBoxes::Records() {
    return TheScript().records;
}

void MessageBoxes::Reset() {
    // Both modes off, queue and records cleared in one assignment.
    TheScript() = Script{};
}

} // namespace kestrum::ui
