/*
 * Routes every file picker and folder browser call through Run, which takes one of three paths: it
 * shows a non-native Qt dialog, it takes the next queued path when scripted, or it shows nothing
 * while a quit is requested. All calls share one process-wide Script, which holds the scripted
 * flag, the queue of answers and the records of calls made while scripted. The public calls build
 * a FileDialogRecord, with MFC-style filters already turned into Qt's form, and return the
 * record's answer, where an empty answer means cancelled.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>
#include <QStringList>
#include <deque>

#include "ui/modal_runner.h"

namespace kestrum::ui {

namespace {

// The records only grow while scripted is true, so a call made before scripting is turned on is
// never recorded.
struct Script {
    bool scripted = false;
    std::deque<QString> paths;
    std::vector<FileDialogRecord> records;
};

// A function-local static, built on first use and shared by every call in the process.
Script& TheScript() {
    static Script script;
    return script;
}

// The quit check comes first, so a quitting run never consumes a queued path, even in scripted
// mode; it leaves the answer empty and marks the record as not shown.
QString Run(FileDialogRecord record, QWidget* parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
    Script& script = TheScript();
    if (ModalRunner::QuitRequested()) {
        record.shown = false;
    } else if (script.scripted) {
        // An empty queue leaves the answer empty, which callers read as cancelled.
        if (!script.paths.empty()) {
            record.answer = script.paths.front();
            script.paths.pop_front();
        }
    } else {
        QFileDialog dialog(parent, record.caption, record.start);
        // A native dialog is a window of another program: the window bus would never see it, and a second
        // start could not tell that this one is busy.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(accept);
        dialog.setFileMode(mode);
        if (mode == QFileDialog::Directory) {
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            dialog.setLabelText(QFileDialog::FileName, record.prompt);
        } else {
            dialog.setNameFilter(record.filter);
            dialog.setDefaultSuffix(record.defaultSuffix);
        }
        // The runner is handed a way to end the dialog by rejecting it; exec then returns Rejected
        // and the answer stays empty.
        ModalRunner::ForeignModal modal(dialog, [&dialog] { dialog.reject(); });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            record.answer = dialog.selectedFiles().constFirst();
        }
    }
    // Every scripted call is recorded, including one skipped for a quit.
    if (script.scripted) {
        script.records.push_back(record);
    }
    return record.answer;
}

} // namespace

// "Text|*.txt;*.log" gives "Text (*.txt *.log)"; "Backup Files (*.kgt)|*.kgt||" splits into the
// parts "Backup Files (*.kgt)", "*.kgt", "" and "", keeps the first description as it is, and
// stops at the empty one.
QString QtFilterFromMfc(const QString& mfcFilter) {
    const QStringList parts = mfcFilter.split(u'|');
    QStringList filters;
    // A trailing description with no patterns after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;
        }
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        // Qt takes the patterns from the parentheses; add them when the description has none.
        if (parts[i].contains(u'(')) {
            filters.append(parts[i]);
        } else {
            filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
        }
    }
    return filters.join(QStringLiteral(";;"));
}

QString FileDialogs::OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& mfcFilter,
                              const QString& defaultSuffix) {
    FileDialogRecord record;
    record.kind = FileDialogRecord::Kind::Open;
    record.caption = caption;
    record.start = start;
    record.filter = QtFilterFromMfc(mfcFilter);
    record.defaultSuffix = defaultSuffix;
    return Run(record, parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString FileDialogs::SaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& mfcFilter,
                              const QString& defaultSuffix) {
    FileDialogRecord record;
    record.kind = FileDialogRecord::Kind::Save;
    record.caption = caption;
    record.start = start;
    record.filter = QtFilterFromMfc(mfcFilter);
    record.defaultSuffix = defaultSuffix;
    return Run(record, parent, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString FileDialogs::BrowseFolder(QWidget* parent, const QString& title, const QString& prompt, const QString& start) {
    FileDialogRecord record;
    record.kind = FileDialogRecord::Kind::Folder;
    record.caption = title;
    record.prompt = prompt;
    record.start = start;
    return Run(record, parent, QFileDialog::AcceptOpen, QFileDialog::Directory);
}

// Queuing a path also turns scripted mode on, so a test needs no separate SetScripted(true).
void FileDialogs::SetNextPath(const QString& path) {
    TheScript().scripted = true;
    TheScript().paths.push_back(path);
}

// Turning scripting off keeps the queued paths and the records; only Reset clears them.
void FileDialogs::SetScripted(bool scripted) {
    TheScript().scripted = scripted;
}

const std::vector<FileDialogRecord>& FileDialogs::Records() {
    return TheScript().records;
}

void FileDialogs::Reset() {
    TheScript() = Script{};
}

} // namespace kestrum::ui
