// CAddMemberDlgPro: member keys of the one group the group tree dialog hands over, with a button for an
// administrator key and one for a member key.
#pragma once

#include <cstddef>

#include "app/member_key/member_key_dialog.h"

namespace kestrum::app {

class CAddMemberDlgPro : public MemberKeyDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 175;
    static constexpr int kName = 1106;

    explicit CAddMemberDlgPro(QWidget* parent = nullptr);

    // The group's slot; set before the dialog runs.
    void setTargetSlot(std::size_t slot) { targetSlot_ = slot; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;

private:
    std::size_t targetSlot_ = 0;
};

// Runs the dialog for the group in `slot`; the result is of no use to the caller.
void RunAddMemberDlgPro(std::size_t slot);

} // namespace kestrum::app
