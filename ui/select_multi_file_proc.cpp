/*
 * Offers a three-way choice for a selection that mixes locked and plain items, and keeps the
 * answer in choice_ for the caller to read after the run. The lock and unlock buttons end the run
 * with IDOK and the cancel button ends it with IDCANCEL, so the return code alone cannot tell lock
 * from unlock.
 */
#include "ui/select_multi_file_proc.h"

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kTemplate = 158;
constexpr int kLockButton = 1062;
constexpr int kUnlockButton = 1061;

} // namespace

CSelectMultiFileProc::CSelectMultiFileProc(QWidget* parent)
    : KestrumDialog(kTemplate, 229, 62, Keys::SwallowEnterEscape, parent) {
    AddButton(kLockButton, TemplateText(kTemplate, kLockButton), QRect(22, 40, 59, 15), true);
    AddButton(kUnlockButton, TemplateText(kTemplate, kUnlockButton), QRect(85, 40, 59, 15), false);
    AddButton(core::IDCANCEL, TemplateText(kTemplate, core::IDCANCEL), QRect(148, 40, 59, 15), false);
    AddElidedStatic(0, TemplateText(kTemplate, "text1"), QRect(22, 7, 200, 10));
    AddElidedStatic(0, TemplateText(kTemplate, "text2"), QRect(22, 19, 200, 10));
}

bool CSelectMultiFileProc::InitDialog() {
    SetCaptionText(TemplateText(kTemplate, "caption"));
    // Each run starts out reading as lock, so a run that ends without any button reports lock.
    choice_ = core::kMixedLock;
    return true;
}

void CSelectMultiFileProc::OnCommand(int id) {
    switch (id) {
    case kLockButton:
        choice_ = core::kMixedLock;
        EndDialog(core::IDOK);
        break;
    case kUnlockButton:
        choice_ = core::kMixedUnlock;
        EndDialog(core::IDOK);
        break;
    case core::IDCANCEL:
        choice_ = core::kMixedNothing;
        EndDialog(core::IDCANCEL);
        break;
    // Any other id leaves both the choice and the run untouched.
    default:
        break;
    }
}

} // namespace kestrum::ui
