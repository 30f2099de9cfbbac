// CSetSendGidLimit: the dates of validity a member key will carry, chosen within its group's own. The
// lock-limit controls exist but stay hidden, so a member key's lock limit follows its unlock limit.
#pragma once

#include <cstddef>

#include "app/member_key/send_limit_rule.h"
#include "core/groups/group_record.h"
#include "ui/kestrum_dialog.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace kestrum::app {

class CSetSendGidLimit : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 140;
    static constexpr int kName = 1022;
    static constexpr int kLockText = 1026;
    static constexpr int kUnlockText = 1027;
    static constexpr int kLockNotSet = 1028;
    static constexpr int kLockSet = 1029;
    static constexpr int kUnlockNotSet = 1030;
    static constexpr int kUnlockSet = 1031;
    static constexpr int kLockPicker = 1032;
    static constexpr int kUnlockPicker = 1033;

    explicit CSetSendGidLimit(QWidget* parent = nullptr);

    // The group's slot; set before the dialog runs.
    void setSlot(std::size_t slot) { slot_ = slot; }
    // After IDOK: the member key's dates (0/0/0 for none).
    const core::GroupDate& resultDateA() const { return result_.dateA; }
    const core::GroupDate& resultDateB() const { return result_.dateB; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;

private:
    struct Limit {
        QGroupBox* frame = nullptr;
        QLabel* text = nullptr;
        QRadioButton* notSet = nullptr;
        QRadioButton* set = nullptr;
        QDateEdit* picker = nullptr;
    };

    Limit AddLimit(const char* group, int textId, int notSetId, int setId, int pickerId, const QRect& box);
    void SetUpLimit(Limit& limit, const core::GroupDate& groupDate);
    const core::GroupRecord& Group() const;
    SendLimitChoices Choices() const;

    Limit lock_;
    Limit unlock_;
    std::size_t slot_ = 0;
    SendLimits result_;
};

// Runs the dialog for the slot: IDOK with the member key's dates in dateA and dateB.
int RunSetSendGidLimit(std::size_t slot, core::GroupDate& dateA, core::GroupDate& dateB);

} // namespace kestrum::app
