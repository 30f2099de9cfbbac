// What the login tests share: a fresh user whose every case starts with an empty group table and a new
// store session, scripted message boxes, and a user with a password, a store of one group and an older
// "~" copy of the store.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"

namespace kestrum::test {

inline constexpr char16_t kRightPassword[] = u"right";
inline constexpr int kEdit = 1077;
inline constexpr int kRepeatEdit = 1084;

class LoginTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a case afresh: pw = kRightPassword, one group saved in kestrum.gid, a "~" copy with bytes of
    // its own, and no message boxes yet.
    void MakeUser();

    static std::filesystem::path StorePath();
    static std::filesystem::path BackupPath();
    static std::string FileBytes(const std::filesystem::path& path);
    static bool LoginKeyExists();
    static bool LoginValueExists(std::u16string_view name);
    // The stored text of a Login value; empty when none can be read.
    static std::u16string LoginValue(std::u16string_view name);
    // The texts of the message boxes shown so far.
    static std::vector<QString> MessageTexts();
    static QString Text(int id);
};

} // namespace kestrum::test
