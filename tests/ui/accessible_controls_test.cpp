// Controls that take input carry the name of the text laid before them, as a screen reader reads
// them, without overriding a name or a label given on purpose.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/accessible_controls.h"

namespace kestrum::test {
namespace {

QString AccessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

TEST(AccessibleControlsTest, InputControlsTakeTheTextBeforeThem) {
    QDialog dialog;
    new QLabel(QStringLiteral("&Password:"), &dialog);
    auto* password = new QLineEdit(&dialog);
    new QLabel(QStringLiteral("Folders"), &dialog);
    auto* tree = new QTreeWidget(&dialog);
    new QGroupBox(QStringLiteral("Extensions never locked"), &dialog);
    auto* list = new QListWidget(&dialog);
    new QRadioButton(QStringLiteral("This folder:"), &dialog);
    auto* folder = new QLineEdit(&dialog);
    auto* ownLabel = new QLabel(QStringLiteral("Group"), &dialog);
    auto* ownName = new QLineEdit(&dialog);
    ownName->setAccessibleName(QStringLiteral("Group name"));
    auto* combo = new QComboBox(&dialog);
    ownLabel->setBuddy(combo);
    auto* unlabelled = new QLineEdit(&dialog);
    auto* first = new QDialog;
    auto* none = new QLineEdit(first);

    ui::NameControlsByTheirLabels(dialog);
    ui::NameControlsByTheirLabels(*first);

    EXPECT_EQ(AccessibleName(password), QStringLiteral("Password:"));
    EXPECT_EQ(AccessibleName(tree), QStringLiteral("Folders"));
    EXPECT_EQ(AccessibleName(list), QStringLiteral("Extensions never locked"));
    EXPECT_EQ(AccessibleName(folder), QStringLiteral("This folder:"));
    EXPECT_EQ(AccessibleName(ownName), QStringLiteral("Group name"));
    EXPECT_EQ(AccessibleName(combo), QStringLiteral("Group"));
    // An edit that follows other controls still takes the last text before it.
    EXPECT_EQ(AccessibleName(unlabelled), QStringLiteral("Group"));
    EXPECT_TRUE(AccessibleName(none).isEmpty());
    delete first;
}

// A screen reader picks a row of a closed combo box through its list's selection.
TEST(AccessibleControlsTest, ARowSelectedInAClosedComboListBecomesTheChoice) {
    QDialog dialog;
    auto* combo = new QComboBox(&dialog);
    combo->addItems({QStringLiteral("family"), QStringLiteral("work")});
    ui::FollowAccessibleComboChoices(dialog);
    ui::FollowAccessibleComboChoices(dialog);
    int changes = 0;
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++changes; });

    combo->view()->selectionModel()->select(combo->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);

    EXPECT_EQ(combo->currentText(), QStringLiteral("work"));
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace kestrum::test
