#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/ui_language.h"

namespace kestrum::ui {

bool LoadQtTranslations() {
    if (platform::UiLanguage() != platform::kLanguageJapanese || QCoreApplication::instance() == nullptr) {
        return false;
    }
    // Owned by the application: it must live as long as any dialog may ask it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kestrum::ui
