#include "ui/accessible_controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

namespace kestrum::ui {

namespace {

bool TakesInput(const QWidget& widget) {
    return qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
           qobject_cast<const QTextEdit*>(&widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&widget) != nullptr;
}

// The text a control shows the user; empty for controls that show none.
QString ShownText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        return box->title();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    return {};
}

QString WithoutMnemonic(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

} // namespace

void NameControlsByTheirLabels(QWidget& dialog) {
    QSet<const QWidget*> named;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        named.insert(label->buddy());
    }
    QWidget* lastText = nullptr;
    for (QObject* child : dialog.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow()) {
            continue;
        }
        if (TakesInput(*widget)) {
            if (lastText != nullptr && widget->accessibleName().isEmpty() && !named.contains(widget)) {
                auto* label = qobject_cast<QLabel*>(lastText);
                if (label != nullptr && label->buddy() == nullptr) {
                    // A buddy gives the label's mnemonic to the control too.
                    label->setBuddy(widget);
                }
                // Named outright as well: the bridge takes no name from a buddy for lists and trees.
                widget->setAccessibleName(WithoutMnemonic(ShownText(*lastText)).simplified());
            }
            continue;
        }
        if (!ShownText(*widget).isEmpty()) {
            lastText = widget;
        }
    }
}

void FollowAccessibleComboChoices(QWidget& dialog) {
    for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        if (combo->property("kestrumFollowsChoices").toBool()) {
            continue;
        }
        combo->setProperty("kestrumFollowsChoices", true);
        // A screen reader toggles a row of the closed list; the keyboard and the mouse commit through the
        // popup, which this leaves alone.
        QObject::connect(combo->view()->selectionModel(), &QItemSelectionModel::selectionChanged, combo,
                         [combo](const QItemSelection& selected) {
                             if (!combo->view()->isVisible() && !selected.indexes().isEmpty()) {
                                 combo->setCurrentIndex(selected.indexes().first().row());
                             }
                         });
    }
}

void PrepareForAssistiveTechnology(QWidget& dialog) {
    NameControlsByTheirLabels(dialog);
    FollowAccessibleComboChoices(dialog);
}

} // namespace kestrum::ui
