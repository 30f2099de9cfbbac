// File pickers and the folder browser. Real runs show Qt's dialogs; tests script the chosen
// paths and read what was asked. An empty result means cancelled (also while quitting).
#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace kestrum::ui {

// A filter in the class library's form ("Backup Files (*.kgt)|*.kgt||") in Qt's form
// ("Backup Files (*.kgt)"); pairs of description and patterns, patterns separated by ";".
QString QtFilterFromMfc(const QString& mfcFilter);

struct FileDialogRecord {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString caption;
    QString prompt; // the folder browser's prompt
    QString start;  // initial folder or file
    QString filter; // in Qt's form
    QString defaultSuffix;
    QString answer;
    bool shown = true; // false when the run was quitting
};

class FileDialogs {
public:
    // An existing file; empty when cancelled.
    static QString OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& mfcFilter,
                            const QString& defaultSuffix);
    // A file to write; empty when cancelled.
    static QString SaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& mfcFilter,
                            const QString& defaultSuffix);
    // An existing folder; empty when cancelled.
    static QString BrowseFolder(QWidget* parent, const QString& title, const QString& prompt, const QString& start);

    // Scripted mode for tests: nothing is shown; each call takes the next queued path (empty,
    // that is cancelled, when none is queued) and is recorded.
    static void SetNextPath(const QString& path);
    static void SetScripted(bool scripted);
    static const std::vector<FileDialogRecord>& Records();
    static void Reset();
};

} // namespace kestrum::ui
