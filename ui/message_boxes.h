// Message boxes by string number with the caption, icon and buttons of the MB_ flags and the
// Windows answers (IDOK, IDCANCEL, IDYES, IDNO). Real runs show a QMessageBox; tests script the
// answers and read what would have been shown.
#pragma once

#include <QString>
#include <vector>

#include "core/engine/engine_ui.h"

class QMessageBox;
class QWidget;

namespace kestrum::ui {

struct MessageBoxRecord {
    QString text;
    QString caption;
    unsigned buttons = core::MB_OK; // MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL
    unsigned icon = 0;              // 0 or one MB_ICON value
    int defaultAnswer = core::IDOK; // the answer of the default button
    bool owned = false;             // an owner window was given
    int answer = core::kNoAnswer;
    // False when the run was quitting: the box closed at once with kNoAnswer.
    bool shown = true;
    // True when a scripted run had no answer queued for it; it took its default button.
    bool unscripted = false;
};

class MessageBoxes {
public:
    // Text of string `id`, caption of string `captionId`.
    static int Show(int id, unsigned flags, int captionId = core::kCaptionString, QWidget* owner = nullptr);
    static int ShowText(const QString& text, unsigned flags, int captionId = core::kCaptionString,
                        QWidget* owner = nullptr);
    static int ShowText(const QString& text, unsigned flags, const QString& caption, QWidget* owner);

    // The box as it would be shown (buttons labelled in the UI language, default and escape
    // buttons as on Windows). Exposed so that its looks can be checked.
    static QMessageBox* Build(const QString& text, unsigned flags, const QString& caption, QWidget* owner);

    // Scripted mode for tests: no box is shown; each takes the next queued answer (its default
    // button when none is queued) and every box is recorded.
    static void SetScripted(bool scripted);
    // A run without a display: every box is one line on stderr and takes its default answer.
    static void SetStandardErrorOnly(bool onStandardError);
    static void SetNextAnswer(int answer);
    static const std::vector<MessageBoxRecord>& Records();
    // Scripted mode off, queued answers and records dropped.
    static void Reset();
};

} // namespace kestrum::ui
