// The /edit dialog driven through its controls: the sort by header clicks and what closing stores, the
// removal of the selected slot with its question and report, new groups (their record, an empty name, a
// text the code page lacks, a full table), the key bundles' refill, and the group tree following the table.
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>

#include "app/edit_gid/cfm_del_group.h"
#include "app/edit_gid/edit_gid.h"
#include "app/edit_gid/group_tree_info.h"
#include "app/edit_gid/new_group_record.h"
#include "app/key_list/label_text.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_store.h"
#include "platform/code_page.h"
#include "platform/fault_injection.h"
#include "platform/profile.h"
#include "tests/app/edit_gid/edit_gid_fixture.h"

namespace kestrum::test {
namespace {

using app::CEditGid;
namespace fs = std::filesystem;

// Profile section where the dialog keeps its sort state and its shown order.
constexpr std::u16string_view kSettings = u"Settings";
// Default for reads of the sort keys; it differs from 0 and -1, the values the dialog writes, so a
// missing key reads as -7.
constexpr int kAbsent = -7;

// Unlike RunPro, nothing closes the dialog here; each action ends it with IDOK or CloseBox.
int RunEditGid(const std::function<void(CEditGid&)>& action) {
    CEditGid dialog;
    return RunWith(dialog, [&action](ui::KestrumDialog& d) { action(static_cast<CEditGid&>(d)); });
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "absent" tells a missing key apart from one stored as an empty list, which an empty table gives.
std::u16string StoredIndexes() {
    return platform::GetProfileString(kSettings, u"gidIndexes", u"absent");
}

// sortMode 0 is ascending and 1 descending, sortItem is the sorted column, and indexes lists the
// table slots in shown order, each followed by a comma.
TEST_F(EditGidTest, HeaderClicksSortAndClosingStoresTheStateForTheNextOpening) {
    PutGroups({{"b", "2"}, {"c", "1"}, {"a", "3"}});
    struct Step {
        std::vector<int> clicks;
        QStringList names; // after the clicks
        int sortMode;
        int sortItem;
        std::u16string indexes;
    };
    // Each step is one opening of the dialog; the next one starts from what the last one stored.
    const Step steps[] = {
        {{}, {"b", "c", "a"}, kAbsent, kAbsent, u"0,1,2,"},
        {{0}, {"a", "b", "c"}, 0, 0, u"2,0,1,"},
        {{}, {"a", "b", "c"}, 0, 0, u"2,0,1,"},
        {{0}, {"c", "b", "a"}, 1, 0, u"1,0,2,"},
        {{2}, {"c", "b", "a"}, 0, 2, u"1,0,2,"},
        // Notes descending, then a column whose texts are all equal: the rows stay where they are.
        {{2, 1, 1}, {"a", "b", "c"}, 1, 1, u"2,0,1,"},
    };
    bool first = true;
    // Step 2: one click on column 0 gives a, b, c, which are slots 2, 0, 1, so "2,0,1," is stored
    // with mode 0; a later click on that column turns it descending (c, b, a, "1,0,2,", mode 1). A
    // click on a new column, the notes (b "2", c "1", a "3"), starts ascending: c, b, a with
    // column 2.
    for (const Step& step : steps) {
        RunEditGid([&](CEditGid& dialog) {
            for (const int column : step.clicks) {
                ClickHeader(dialog.groupList(), column);
            }
            EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), step.names);
            // The header arrow shows exactly when a column is the sort column.
            EXPECT_EQ(dialog.groupList().header()->isSortIndicatorShown(), dialog.sortState().sortItem >= 0);
            ClickControl(dialog, core::IDOK);
        });
        // The first opening had nothing stored, so its expected values are given here instead of
        // by the step.
        if (first) {
            // Nothing sorted and nothing clicked: the values are written as they stand.
            EXPECT_EQ(platform::GetProfileInt(kSettings, u"gidSortMode", kAbsent), 0);
            EXPECT_EQ(platform::GetProfileInt(kSettings, u"gidSortItem", kAbsent), -1);
            first = false;
        } else {
            EXPECT_EQ(platform::GetProfileInt(kSettings, u"gidSortMode", kAbsent), step.sortMode);
            EXPECT_EQ(platform::GetProfileInt(kSettings, u"gidSortItem", kAbsent), step.sortItem);
        }
        EXPECT_EQ(StoredIndexes(), step.indexes);
    }
}

// gidSortItem 9 names a column the list lacks.
TEST_F(EditGidTest, EmptyTableAndAStoredColumnBeyondTheLast) {
    EXPECT_TRUE(platform::WriteProfileInt(kSettings, u"gidSortItem", 9));
    RunEditGid([](CEditGid& dialog) {
        EXPECT_EQ(dialog.groupList().rowTotal(), 0);
        EXPECT_FALSE(dialog.groupList().header()->isSortIndicatorShown());
        // With no rows, delete and edit open no box.
        ClickControl(dialog, CEditGid::kDelete);
        ClickControl(dialog, CEditGid::kEdit);
        EXPECT_EQ(AccessibleName(&dialog.groupList()), ui::TemplateText(CEditGid::kTemplate, "listGroup"));
        // CloseBox ends the dialog without IDOK.
        CloseBox(dialog);
    });
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
    // The indexes are still stored, as an empty list, while the stored column stays 9.
    EXPECT_EQ(StoredIndexes(), u"");
    EXPECT_EQ(platform::GetProfileInt(kSettings, u"gidSortItem", kAbsent), 9);

    PutGroups({{"b"}, {"c"}, {"a"}});
    RunEditGid([](CEditGid& dialog) {
        // The same out-of-range column leaves the groups in table order.
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"b", "c", "a"}));
        ClickControl(dialog, core::IDOK);
    });
}

TEST_F(EditGidTest, DeleteAsksAndRemovesTheSelectedSlot) {
    struct Case {
        const char* what;
        int row;    // the row selected before the delete button
        int answer; // of the question
        std::vector<std::string> left;
    };
    // "second of one ID" selects row 1, twin, whose ID equals a's; twin must go even though a
    // matches the ID first.
    const Case cases[] = {
        {"first of three", 0, core::IDOK, {"twin", "c"}},
        {"second of one ID", 1, core::IDOK, {"a", "c"}},
        {"cancelled", 0, core::IDCANCEL, {"a", "twin", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Records are cleared for each case so the box count covers it alone; scripting is set
        // again after the reset.
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        PutGroups({{"a"}, {"twin"}, {"c"}});
        // The first two groups share one ID: the row chosen decides, not the first match.
        core::TheGroupTable()[1].groupId = core::TheGroupTable()[0].groupId;
        QString question;
        RunEditGid([&](CEditGid& dialog) {
            dialog.groupList().SelectRow(c.row);
            AnswerNextDialog(c.answer, [&question](QWidget& ask) {
                // The question's text is in the label named 1000.
                question = ask.findChild<QLabel*>(QStringLiteral("1000"))->text();
                EXPECT_EQ(ask.focusWidget(), ask.findChild<QWidget*>(QStringLiteral("2")));
            });
            ClickControl(dialog, CEditGid::kDelete);
            // After a delete or a cancel the list holds the remaining rows, and the selection is
            // back on row 0.
            EXPECT_EQ(ColumnTexts(dialog.groupList(), 0).size(), static_cast<qsizetype>(c.left.size()));
            EXPECT_EQ(dialog.groupList().selectedRow(), 0);
            ClickControl(dialog, core::IDOK);
        });
        // The question and the report name the group of the selected row.
        const QString name = c.row == 0 ? QStringLiteral("a") : QStringLiteral("twin");
        EXPECT_EQ(question, QStringLiteral("Remove Group '%1' ?").arg(name));
        EXPECT_EQ(TableNames(), c.left);
        const auto& boxes = ui::MessageBoxes::Records();
        if (c.answer == core::IDOK) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Group '%1' has been removed.").arg(name));
            // The report is an information box under the application caption.
            EXPECT_EQ(boxes[0].icon, core::MB_ICONINFORMATION);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Kestrum 730"));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(EditGidTest, RemovalReportInJapanese) {
    // Strings follow the language set for this scope; the sole row is selected on opening, so it
    // is the one removed.
    ui::ScopedStringLanguage japanese(1041);
    PutGroups({{"x"}});
    RunEditGid([](CEditGid& dialog) {
        AnswerNextDialog(core::IDOK);
        ClickControl(dialog, CEditGid::kDelete);
        ClickControl(dialog, core::IDOK);
    });
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, QStringLiteral("グループ「x」を削除しました。"));
}

TEST_F(EditGidTest, DeletionMovesTheStoredFolderMembershipsDown) {
    PutGroups({{"a"}, {"b"}, {"c"}, {"d"}});
    // Folder one holds slots 0, 2 and 3, and its child two holds slot 1.
    app::WriteStoredGroupTree(app::FormatGroupTree({{-1, u"one", {0, 2, 3}}, {0, u"two", {1}}}));
    RunEditGid([](CEditGid& dialog) {
        // Deleting slot 1 drops it from two, which remains though empty, and moves 2 and 3 down to
        // 1 and 2 in one.
        dialog.groupList().SelectRow(1);
        AnswerNextDialog(core::IDOK);
        ClickControl(dialog, CEditGid::kDelete);
        ClickControl(dialog, core::IDOK);
    });
    EXPECT_EQ(app::ParseGroupTree(app::ReadStoredGroupTree()),
              (app::GroupTree{{-1, u"one", {0, 1, 2}}, {0, u"two", {}}}));
}

TEST_F(EditGidTest, NewGroupIsAppendedAfterAnEmptyNameIsRefused) {
    PutGroups({{"old"}});
    RunEditGid([](CEditGid& dialog) {
        OnNextModal([](QWidget& ask) {
            EXPECT_EQ(ask.windowTitle(), QStringLiteral("New Group"));
            EXPECT_EQ(AccessibleName(ask.findChild<QLineEdit*>(QStringLiteral("1002"))),
                      ui::TemplateText(180, "nameLabel"));
            // OK with the name still empty shows "Input group name." and leaves the dialog open.
            ClickControl(ask, core::IDOK);
            EXPECT_TRUE(ask.isVisible()) << "an empty name keeps the dialog open";
            TypeInto(ask, 1002, QStringLiteral("fresh"));
            TypeInto(ask, 1014, QStringLiteral("its remark"));
            // The new group is appended after the existing slot, and its remark shows in column 2
            // of this list.
            ClickControl(ask, core::IDOK);
        });
        ClickControl(dialog, CEditGid::kNewGroup);
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"old", "fresh"}));
        EXPECT_EQ(dialog.groupList().cellText(1, 2), QStringLiteral("its remark"));
        ClickControl(dialog, core::IDOK);
    });
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, QStringLiteral("Input group name."));
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"old", "fresh"}));
}

TEST_F(EditGidTest, ANewGroupWhoseTextTheCodePageLacksIsRefusedWithAMessage) {
    const platform::ScopedCodePages english(1252, 850);
    // Either field can carry text that the code pages set above cannot hold: the name in the first
    // pair, the remark in the second.
    const std::pair<QString, QString> labels[] = {{QStringLiteral("日本"), QString()},
                                                  {QStringLiteral("team"), QStringLiteral("営業")}};
    for (const auto& [name, remark] : labels) {
        SCOPED_TRACE(name.toStdString());
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        RunEditGid([&name, &remark](CEditGid& dialog) {
            OnNextModal([&name, &remark](QWidget& ask) {
                TypeInto(ask, 1002, name);
                TypeInto(ask, 1014, remark);
                // The refused text brings one warning box and leaves the dialog open; Cancel then
                // ends it without a group.
                ClickControl(ask, core::IDOK);
                EXPECT_TRUE(ask.isVisible()) << "the dialog stays open for other characters";
                ClickControl(ask, core::IDCANCEL);
            });
            ClickControl(dialog, CEditGid::kNewGroup);
            EXPECT_EQ(dialog.groupList().rowTotal(), 0);
            ClickControl(dialog, core::IDOK);
        });
        ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
        EXPECT_EQ(ui::MessageBoxes::Records()[0].text, ui::LoadString(app::kStringUnstorableLabel));
        EXPECT_EQ(ui::MessageBoxes::Records()[0].icon, core::MB_ICONWARNING);
        // Neither attempt takes a slot.
        EXPECT_EQ(core::CountUsedSlots(), 0u);
    }
}

TEST_F(EditGidTest, NewGroupInAFullTableIsRefusedAndTheDialogCloses) {
    // Every slot is filled with a record built from "g" and its index, and each add must report
    // kGroupAppended.
    for (int i = 0; i < static_cast<int>(core::kGroupTableSlots); ++i) {
        ASSERT_EQ(core::AddGroup(MakeTestRecord({"g"}, i), 0), core::kGroupAppended);
    }
    // A copy of the whole table, compared after the run to show that nothing in it changed.
    const auto before = std::make_unique<core::GroupTable>(core::TheGroupTable());
    RunEditGid([](CEditGid& dialog) {
        AnswerNextDialog(core::IDOK, [](QWidget& ask) { TypeInto(ask, 1002, QStringLiteral("one more")); });
        ClickControl(dialog, CEditGid::kNewGroup);
        // The list still shows every slot: 1000 rows.
        EXPECT_EQ(dialog.groupList().rowTotal(), 1000);
        ClickControl(dialog, core::IDOK);
    });
    // The refused add leaves the table identical to the copy taken before.
    EXPECT_EQ(core::TheGroupTable(), *before);
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, ui::LoadString(222));
}

// Every change is in the key store before the dialog goes on, so that a run ended right after it keeps
// it; a store that cannot be written takes the change back and says so in the dialog.
TEST_F(EditGidTest, EachChangeIsSavedAtOnceOrTakenBackAndSaid) {
    // Each case makes one change on the group in row 0 and gives the names the list must show once
    // it succeeds.
    struct Case {
        const char* what;
        std::function<void(CEditGid&)> change;
        QStringList changed;
    };
    const Case cases[] = {
        {"new group",
         [](CEditGid& dialog) {
             AnswerNextDialog(core::IDOK, [](QWidget& ask) { TypeInto(ask, 1002, QStringLiteral("fresh")); });
             ClickControl(dialog, CEditGid::kNewGroup);
         },
         {"a", "b", "fresh"}},
        {"rename",
         [](CEditGid& dialog) {
             AnswerNextDialog(core::IDOK, [](QWidget& ask) { TypeInto(ask, 1002, QStringLiteral("z")); });
             ClickControl(dialog, CEditGid::kEdit);
         },
         {"z", "b"}},
        {"delete",
         [](CEditGid& dialog) {
             AnswerNextDialog(core::IDOK);
             ClickControl(dialog, CEditGid::kDelete);
         },
         {"b"}},
    };
    // The group store file under the user's data folder, read before and during each run.
    const fs::path store = user.dataHome() / "Kestrum" / "kestrum.gid";
    for (const bool diskFull : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (diskFull ? ", disk full" : ""));
            ui::MessageBoxes::Reset();
            ui::MessageBoxes::SetScripted(true);
            PutGroups({{"a"}, {"b"}});
            // A first save gives the bytes to compare against.
            ASSERT_EQ(core::SaveGroupStore(), core::kStoreSaved);
            const std::string before = FileBytes(store);
            RunEditGid([&](CEditGid& dialog) {
                dialog.groupList().SelectRow(0);
                {
                    // The fault exists only in the disk-full runs and only while the change is
                    // made; it ends before the file is read and before the closing IDOK.
                    std::optional<platform::ScopedFault> full;
                    if (diskFull) {
                        // While it lives, writes fail with DiskFull.
                        full.emplace(platform::FaultPoint::Write, 0, platform::FileResult::DiskFull);
                    }
                    c.change(dialog);
                }
                // What a run ended here would leave.
                EXPECT_EQ(FileBytes(store) != before, !diskFull);
                // A change that succeeds has already altered the file at this point, while a
                // failed one leaves the bytes as they were and the list back at a and b.
                EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), diskFull ? QStringList({"a", "b"}) : c.changed);
                ClickControl(dialog, core::IDOK);
            });
            bool failureShown = false;
            for (const ui::MessageBoxRecord& box : ui::MessageBoxes::Records()) {
                // The failure text must appear in a box that has an owner, the dialog.
                failureShown = failureShown || (box.text == ui::LoadString(297) && box.owned);
            }
            EXPECT_EQ(failureShown, diskFull);
            // The closing IDOK runs without the fault, yet after a failure the table still has two
            // names, so the change was taken back rather than left to be saved later.
            EXPECT_EQ(static_cast<int>(TableNames().size()), diskFull ? 2 : static_cast<int>(c.changed.size()));
        }
    }
}

// BuildNewGroupRecord makes an administrator group with version "00001", empty dates, no password
// flag and zeroed reserved bytes.
TEST(NewGroupRecord, FieldsOfAFreshAdministratorGroup) {
    const core::GroupRecord record = app::BuildNewGroupRecord(QStringLiteral("name"), QStringLiteral("remark"));
    EXPECT_EQ(std::string(record.version.data()), "00001");
    EXPECT_EQ(record.authority, core::kAuthorityAdministrator);
    // idLength is 43, while the ID text is followed by a zero at index 42.
    EXPECT_EQ(record.idLength, 43);
    const std::string_view id(record.groupId.data(), core::kGroupIdLength);
    // Every ID character comes from the listed digits and letters.
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxy"), id.npos);
    EXPECT_EQ(record.groupId[42], '\0');
    EXPECT_EQ(record.dateA, core::GroupDate{});
    EXPECT_EQ(record.dateB, core::GroupDate{});
    EXPECT_EQ(core::GroupNameText(record), "name");
    EXPECT_EQ(core::GroupRemarkText(record), "remark");
    EXPECT_EQ(record.passwordFlag, 0u);
    EXPECT_EQ(record.reserved, (std::array<std::uint8_t, 12>{}));
    // A second build gives a different ID.
    EXPECT_NE(app::BuildNewGroupRecord(QStringLiteral("name"), {}).groupId, record.groupId);
    // A remark that needs more than its field holds still ends in a zero byte.
    const core::GroupRecord longRemark = app::BuildNewGroupRecord(QStringLiteral("n"), QString(128, u'\u00e9'));
    EXPECT_EQ(longRemark.remark[128], '\0');
}

TEST_F(EditGidTest, KeyBundlesRefillAndAReplacedTableResetsTheGroupTree) {
    // Two runs: the bundle runner leaves the table alone, or replaces it with one group.
    for (const bool replaces : {false, true}) {
        SCOPED_TRACE(replaces);
        PutGroups({{"a"}, {"b"}});
        const std::u16string tree = app::FormatGroupTree({{-1, u"only", {1}}});
        app::WriteStoredGroupTree(tree);
        RunEditGid([replaces](CEditGid& dialog) {
            // The runner stands in for the key bundle dialog and returns IDOK.
            dialog.setKeyBundleRunner([replaces] {
                if (replaces) {
                    PutGroups({{"loaded"}});
                }
                return core::IDOK;
            });
            ClickControl(dialog, CEditGid::kKeyBundles);
            // After the runner returns, the list is filled again from the table.
            EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), replaces ? QStringList({"loaded"}) : QStringList({"a", "b"}));
            ClickControl(dialog, core::IDOK);
        });
        // A replaced table leaves the stored tree empty; an untouched table leaves the stored text
        // as it was.
        EXPECT_EQ(app::ReadStoredGroupTree(), replaces ? u"" : tree);
    }
}

} // namespace
} // namespace kestrum::test
