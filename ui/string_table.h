// The string tables: texts by number (LoadString) and the fixed texts of the dialog templates
// (TemplateText), in Japanese (1041) or English (1033), the user-interface language by default.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <string>

namespace kestrum::ui {

// The language the tables are read in: the platform's UiLanguage() unless a
// ScopedStringLanguage is active.
int StringLanguage();

// The text of string `id`. A number missing from the language's table comes from the other
// table; one missing from both reads "[string <id>]", so a gap shows and never crashes.
QString LoadString(int id);
QString LoadString(int id, int language);
std::u16string LoadStringU16(int id);

// A fixed text of a dialog template by role: TemplateText(130, "text"), TemplateText(130, 2) for
// the control with id 2. Keys without a template ("msgbox.ok") through the key form. Missing
// keys read "[<key>]".
QString TemplateText(int templateId, const char* role);
QString TemplateText(int templateId, int controlId);
QString TemplateText(const QString& key);

// Every number and every key that one language's tables hold, in ascending order.
QList<int> StringIds(int language);
QStringList TemplateKeys(int language);

// Reads the tables in another language for the lifetime of the object (screenshots in both
// languages, tests). Used on the UI thread; the previous choice comes back afterwards.
class ScopedStringLanguage {
public:
    explicit ScopedStringLanguage(int language);
    ~ScopedStringLanguage();
    ScopedStringLanguage(const ScopedStringLanguage&) = delete;
    ScopedStringLanguage& operator=(const ScopedStringLanguage&) = delete;

private:
    int previous_;
};

} // namespace kestrum::ui
