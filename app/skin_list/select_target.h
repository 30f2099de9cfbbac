// CSelectTarget: the skin chooser. It lists the built-in skin and the installed ones, makes the selected
// one current (Target path, then code 3 so that kestrum_target shows it) and deletes installed ones
// other than the one on show.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "ui/kestrum_dialog.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace kestrum::app {

class CSelectTarget final : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 145;
    static constexpr int kList = 1039;
    static constexpr int kMakeCurrent = 1040;
    static constexpr int kSelectedName = 1041;
    static constexpr int kDelete = 1043;

    explicit CSelectTarget(QWidget* parent = nullptr);

    // The list box's entries as shown ([0] the built-in skin) and the paths behind them, without ".tgt".
    const std::vector<QString>& targetPaths() const { return targetPaths_; }
    // The listed paths as installed, extension and its letter case included ([0] empty: the built-in skin).
    const std::vector<QString>& targetFiles() const { return targetFiles_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;

private:
    // 1 when the list was read and shown, else 0.
    int LoadTargetList();
    // The built-in entry, then one entry per listed skin in the list's order.
    void FillTargetList(const std::vector<std::u16string>& lines);
    bool IsCurrentTarget(const QString& text) const;
    void UpdateTargetButtons();
    void SelectionChanged();
    // The entry the user selected; none while nothing is (a current entry alone is not a choice).
    QListWidgetItem* SelectedItem() const;
    void AddEntry(const QString& text, const QString& path, const QString& file);
    void MakeTargetCurrent();
    void DeleteTarget();
    QString BuiltInName() const;

    QListWidget* list_ = nullptr;
    QLabel* selectedName_ = nullptr;
    std::vector<QString> targetPaths_;
    std::vector<QString> targetFiles_;
};

} // namespace kestrum::app
