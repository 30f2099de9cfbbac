// Qt's own dialogs speak the interface language: its translations are installed for Japanese only.
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"

namespace kestrum::test {
namespace {

// After each test every QTranslator child of the application is uninstalled and deleted, so the
// next test starts with Qt's untranslated texts.
class QtTranslationsTest : public UiTest {
protected:
    void TearDown() override {
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        UiTest::TearDown();
    }
};

TEST_F(QtTranslationsTest, JapaneseInterfaceGetsQtsJapaneseTexts) {
    // The interface language is taken from LANGUAGE; ja_JP makes LoadQtTranslations install a
    // translator and return true.
    user.setEnv("LANGUAGE", "ja_JP");
    ASSERT_TRUE(ui::LoadQtTranslations());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
}

TEST_F(QtTranslationsTest, EnglishInterfaceKeepsQtsOwnTexts) {
    user.setEnv("LANGUAGE", "en_US");
    // For English nothing is installed, so it returns false and Qt's texts stay unchanged.
    EXPECT_FALSE(ui::LoadQtTranslations());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
} // namespace kestrum::test
