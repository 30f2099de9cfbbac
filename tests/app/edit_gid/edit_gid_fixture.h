// What the key-management dialog tests share: a fresh user with an empty group table and scripted message
// boxes, and the helpers that read the dialogs' lists and answer their nested dialogs.
#pragma once

#include <QAccessible>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "app/key_list/key_list_ctrl.h"
#include "core/groups/group_table.h"
#include "core/login/login_password.h"
#include "tests/app/key_list/key_list_groups.h"
#include "tests/ui/ui_test_support.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {

class EditGidTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        core::ClearGroupTable();
        ui::MessageBoxes::SetScripted(true);
        // Each change is saved as it is made: the store key needs a stored password.
        ASSERT_EQ(core::WriteLoginPassword(u"password"), core::kPasswordWritten);
    }
    void TearDown() override {
        core::ClearGroupTable();
        UiTest::TearDown();
    }

    ui::ScopedStringLanguage english{1033};
};

inline QStringList ColumnTexts(const app::CEditListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.rowTotal(); ++row) {
        texts << list.cellText(row, column);
    }
    return texts;
}

inline std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (std::size_t slot = 0; slot < core::CountUsedSlots(); ++slot) {
        names.emplace_back(core::GroupNameText(core::TheGroupTable()[slot]));
    }
    return names;
}

// A click on the header of the column, as the user makes it.
inline void ClickHeader(app::CEditListCtrl& list, int column) {
    QHeaderView& header = *list.header();
    QTest::mouseClick(
        header.viewport(), Qt::LeftButton, {},
        QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2));
}

inline QString AccessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Presses `button` of the next dialog that opens, after `fill` has worked on it.
inline void AnswerNextDialog(int button, const std::function<void(QWidget&)>& fill = {}) {
    OnNextModal([button, fill](QWidget& dialog) {
        if (fill) {
            fill(dialog);
        }
        ClickControl(dialog, button);
    });
}

inline void TypeInto(QWidget& dialog, int id, const QString& text) {
    dialog.findChild<QLineEdit*>(QString::number(id))->setText(text);
}

} // namespace kestrum::test
