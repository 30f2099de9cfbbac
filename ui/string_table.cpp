/*
 * Loads the English and Japanese string tables from Qt resources on first use and answers lookups
 * by number or by dialog key. A lookup tries the requested language, then the other one, and only
 * then a bracketed placeholder. A process-wide override, set and restored by ScopedStringLanguage,
 * replaces the platform's language while it is set.
 */
#include "ui/string_table.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/ui_language.h"

namespace kestrum::ui {

namespace {

using Table = QHash<QString, QString>;

struct LanguageTables {
    Table strings;
    Table dialogs;
};

// 0 means no override: follow the platform's language.
std::atomic<int> languageOverride{0};

// Only the sequences backslash-n, backslash-t and a doubled backslash are translated. Any other
// backslash, including one at the very end, is copied as written: "a\qb" stays "a\qb".
QString Unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            QChar next = text[i + 1];
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (next == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Lines "key<TAB>text"; notes (#) and blank lines are skipped, a line without a tab is ignored.
Table ReadTable(const QString& resource) {
    Table table;
    QFile file(resource);
    // A resource that cannot be opened gives an empty table, so every lookup falls through to the
    // other language or to the placeholder.
    if (!file.open(QIODevice::ReadOnly)) {
        return table;
    }
    const QString all = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(all).split(u'\n')) {
        // Lets files saved with CRLF line ends give keys and texts without a trailing carriage
        // return.
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        // A line that starts with a tab would give an empty key, so it is skipped like a line with
        // no tab.
        if (tab <= 0) {
            continue;
        }
        // A key that appears more than once keeps the text of its last line.
        table.insert(line.left(tab).toString(), Unescape(line.mid(tab + 1)));
    }
    return table;
}

// Each language's pair of tables is read at most once, under call_once, so concurrent first
// callers wait for a single load. Any language other than Japanese gets the English pair. The
// returned references are to statics and stay valid for the whole program.
const LanguageTables& Tables(int language) {
    static std::once_flag japaneseOnce;
    static std::once_flag englishOnce;
    static LanguageTables japanese;
    static LanguageTables english;
    if (language == platform::kLanguageJapanese) {
        std::call_once(japaneseOnce, [] {
            japanese.strings = ReadTable(QStringLiteral(":/strings/strings_ja.txt"));
            japanese.dialogs = ReadTable(QStringLiteral(":/strings/dialogs_ja.txt"));
        });
        return japanese;
    }
    std::call_once(englishOnce, [] {
        english.strings = ReadTable(QStringLiteral(":/strings/strings_en.txt"));
        english.dialogs = ReadTable(QStringLiteral(":/strings/dialogs_en.txt"));
    });
    return english;
}

int OtherLanguage(int language) {
    return language == platform::kLanguageJapanese ? platform::kLanguageEnglish : platform::kLanguageJapanese;
}

int Normalised(int language) {
    return language == platform::kLanguageJapanese ? platform::kLanguageJapanese : platform::kLanguageEnglish;
}

// `which` picks the strings or the dialogs member. For example, if English is asked for and the
// key is only in the Japanese table, the Japanese text is returned.
QString Lookup(const QString& key, int language, Table LanguageTables::*which, const QString& missing) {
    const int lang = Normalised(language);
    auto found = (Tables(lang).*which).constFind(key);
    if (found != (Tables(lang).*which).constEnd()) {
        return *found;
    }
    found = (Tables(OtherLanguage(lang)).*which).constFind(key);
    if (found != (Tables(OtherLanguage(lang)).*which).constEnd()) {
        return *found;
    }
    return missing;
}

} // namespace

int StringLanguage() {
    const int chosen = languageOverride.load();
    // A zero override means none is set, and the platform's language is used, normalised to
    // English or Japanese.
    return chosen != 0 ? chosen : Normalised(platform::UiLanguage());
}

QString LoadString(int id, int language) {
    // The key is the decimal id, so id 7 looks up "7", and a miss reads "[string 7]".
    return Lookup(QString::number(id), language, &LanguageTables::strings, QStringLiteral("[string %1]").arg(id));
}

QString LoadString(int id) {
    return LoadString(id, StringLanguage());
}

std::u16string LoadStringU16(int id) {
    const QString text = LoadString(id);
    // QString holds UTF-16 code units, and they are copied one for one into the u16string.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QString TemplateText(const QString& key) {
    return Lookup(key, StringLanguage(), &LanguageTables::dialogs, QStringLiteral("[%1]").arg(key));
}

QString TemplateText(int templateId, const char* role) {
    // Template 130 with role "text" becomes the key "130.text".
    return TemplateText(QStringLiteral("%1.%2").arg(templateId).arg(QLatin1String(role)));
}

QString TemplateText(int templateId, int controlId) {
    return TemplateText(QStringLiteral("%1.%2").arg(templateId).arg(controlId));
}

// Lists only the given language's own table, with no fallback. Keys that are not numbers come out
// as 0 through toInt. The list is sorted because QHash keeps no order.
QList<int> StringIds(int language) {
    QList<int> ids;
    for (auto it = Tables(Normalised(language)).strings.cbegin(); it != Tables(Normalised(language)).strings.cend();
         ++it) {
        ids.append(it.key().toInt());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList TemplateKeys(int language) {
    QStringList keys = Tables(Normalised(language)).dialogs.keys();
    keys.sort();
    return keys;
}

// exchange stores the new language and keeps the old one in a single step. Nested scopes restore
// correctly only when they end in the reverse order of their start.
ScopedStringLanguage::ScopedStringLanguage(int language) : previous_(languageOverride.exchange(Normalised(language))) {}

ScopedStringLanguage::~ScopedStringLanguage() {
    languageOverride.store(previous_);
}

} // namespace kestrum::ui
