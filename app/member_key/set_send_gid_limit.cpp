/*
 * The member key's date dialog and its runner. The constructor builds two identical limit blocks
 * with AddLimit and hides the lock block. InitDialog runs after setSlot and fills both blocks from
 * the group's dates. On OK, the radio and picker state of both blocks goes to DecideSendLimits,
 * and the result is kept only when nothing is refused. RunSetSendGidLimit copies the dates out
 * only on IDOK and leaves the caller's dates untouched otherwise.
 */
#include "app/member_key/set_send_gid_limit.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "app/key_list/key_list_rows.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kCaptionString = 240;
constexpr int kExpiredSuffixString = 271;
constexpr int kNote = 1101;
constexpr int kEmptyStatic = 1025;
// The text colour of a limit that has passed.
const QColor kPassedColour(204, 153, 153);

QDate ToQDate(const core::GroupDate& date) {
    return QDate(date.year, date.month, date.day);
}

std::optional<core::GroupDate> FromQDate(const QDate& date) {
    // An invalid date gives no date, and DecideSendLimits treats that as nothing picked.
    if (!date.isValid()) {
        return std::nullopt;
    }
    return core::GroupDate{static_cast<std::uint16_t>(date.year()), static_cast<std::uint16_t>(date.month()),
                           static_cast<std::uint16_t>(date.day())};
}

QDate Today() {
    const core::GroupDate today = core::LocalToday();
    return ToQDate(today);
}

} // namespace

CSetSendGidLimit::CSetSendGidLimit(QWidget* parent) : KestrumDialog(kTemplate, 190, 150, Keys::Standard, parent) {
    AddStatic(kName, QString(), QRect(10, 8, 170, 10));
    lock_ = AddLimit("lockGroup", kLockText, kLockNotSet, kLockSet, kLockPicker, QRect(7, 22, 176, 50));
    // Uses the same rectangle as the lock block. Only one of the two is ever shown, so the overlap
    // is not seen.
    unlock_ = AddLimit("unlockGroup", kUnlockText, kUnlockNotSet, kUnlockSet, kUnlockPicker, QRect(7, 22, 176, 50));
    AddStatic(kEmptyStatic, QString(), QRect(10, 74, 170, 8))->hide();
    AddStatic(kNote, ui::TemplateText(kTemplate, kNote), QRect(10, 78, 170, 40));
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(70, 128, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(130, 128, 50, 14), false);
    // Only the unlock limit is offered; the lock limit's controls take part unseen.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{lock_.frame, lock_.text, lock_.notSet, lock_.set, lock_.picker}) {
        hidden->hide();
    }
}

CSetSendGidLimit::Limit CSetSendGidLimit::AddLimit(const char* group, int textId, int notSetId, int setId, int pickerId,
                                                   const QRect& box) {
    Limit limit;
    limit.frame = new QGroupBox(ui::TemplateText(kTemplate, group), this);
    limit.frame->setGeometry(DluToPixels(box));
    // Everything inside the frame starts below its title, where the frame line runs.
    limit.text =
        AddStatic(textId, ui::TemplateText(kTemplate, textId), QRect(box.x() + 7, box.y() + 12, box.width() - 14, 10));
    // A button group per block keeps the lock radios and the unlock radios exclusive only among
    // themselves.
    auto* buttons = new QButtonGroup(this);
    limit.notSet = new QRadioButton(ui::TemplateText(kTemplate, notSetId), this);
    limit.set = new QRadioButton(ui::TemplateText(kTemplate, setId), this);
    limit.notSet->setObjectName(QString::number(notSetId));
    limit.set->setObjectName(QString::number(setId));
    limit.notSet->setGeometry(DluToPixels(QRect(box.x() + 7, box.y() + 24, 60, 10)));
    limit.set->setGeometry(DluToPixels(QRect(box.x() + 7, box.y() + 36, 60, 10)));
    buttons->addButton(limit.notSet, 0);
    buttons->addButton(limit.set, 1);
    limit.picker = new QDateEdit(this);
    limit.picker->setObjectName(QString::number(pickerId));
    limit.picker->setCalendarPopup(true);
    limit.picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    limit.picker->setGeometry(DluToPixels(QRect(box.x() + 72, box.y() + 34, 90, 13)));
    limit.picker->setAccessibleName(limit.set->text());
    // Toggled, not clicked: the keyboard and assistive technology choose a radio button without a click.
    QDateEdit* picker = limit.picker;
    QRadioButton* set = limit.set;
    connect(set, &QRadioButton::toggled, this,
            [picker, set](bool checked) { picker->setEnabled(checked && set->isEnabled()); });
    return limit;
}

bool CSetSendGidLimit::InitDialog() {
    SetCaptionString(kCaptionString);
    // Reads the group through slot_, so setSlot must come before the dialog runs.
    const core::GroupRecord& group = Group();
    static_cast<QLabel*>(control(kName))->setText(GroupNameCell(group));
    SetUpLimit(lock_, group.dateA);
    SetUpLimit(unlock_, group.dateB);
    control(core::IDOK)->setFocus();
    return true;
}

void CSetSendGidLimit::SetUpLimit(Limit& limit, const core::GroupDate& groupDate) {
    // For example, a group unlock limit that is set and has passed gets the expired suffix in the
    // passed colour. Neither radio nor the picker can be changed then, and the set radio stays
    // checked.
    const bool set = core::IsDateSet(groupDate);
    const bool passed = core::IsDateNotPassed(groupDate) == 0;
    QString text = GroupDateText(groupDate);
    if (passed) {
        text += ui::LoadString(kExpiredSuffixString);
        QPalette palette = limit.text->palette();
        palette.setColor(QPalette::WindowText, kPassedColour);
        limit.text->setPalette(palette);
    }
    limit.text->setText(text);
    // Enabling comes before a radio is checked, because checking fires the toggled handler, which
    // reads the set radio's enabled state to enable the picker.
    limit.notSet->setEnabled(!set);
    limit.set->setEnabled(!passed);
    limit.picker->setEnabled(set && !passed);
    const QDate shown = set ? ToQDate(groupDate) : Today();
    // An unset limit shows today, and a set date that Qt rejects as invalid also falls back to
    // today.
    limit.picker->setDate(shown.isValid() ? shown : Today());
    (set ? limit.set : limit.notSet)->setChecked(true);
}

const core::GroupRecord& CSetSendGidLimit::Group() const {
    // A slot past the table reads slot 0 instead.
    return core::TheGroupTable()[slot_ < core::kGroupTableSlots ? slot_ : 0];
}

SendLimitChoices CSetSendGidLimit::Choices() const {
    SendLimitChoices choices;
    choices.lockChoice = lock_.set->isChecked() ? 1 : 0;
    // The picked date is read even when its radio is unchecked. DecideSendLimits uses it only with
    // choice 1.
    choices.lockDate = FromQDate(lock_.picker->date());
    choices.unlockChoice = unlock_.set->isChecked() ? 1 : 0;
    choices.unlockDate = FromQDate(unlock_.picker->date());
    return choices;
}

void CSetSendGidLimit::OnCommand(int id) {
    if (id != core::IDOK) {
        KestrumDialog::OnCommand(id);
        return;
    }
    const SendLimits limits = DecideSendLimits(Group(), Choices());
    if (limits.refusal != kSendLimitsAccepted) {
        // The refusal code doubles as the id of the message shown, and the dialog stays open for
        // another choice.
        ui::MessageBoxes::Show(limits.refusal, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, this);
        return;
    }
    // Stored only when accepted, so a cancelled dialog leaves result_ at its empty defaults.
    result_ = limits;
    EndDialog(core::IDOK);
}

int RunSetSendGidLimit(std::size_t slot, core::GroupDate& dateA, core::GroupDate& dateB) {
    CSetSendGidLimit dialog;
    dialog.setSlot(slot);
    const int result = ui::ModalRunner::Run(dialog);
    // Only IDOK copies the dates, so any other result leaves the caller's dateA and dateB as they
    // were.
    if (result == core::IDOK) {
        dateA = dialog.resultDateA();
        dateB = dialog.resultDateB();
    }
    return result;
}

} // namespace kestrum::app
