/*
 * Checks TrustedProgramPath, which returns the resolved path of a program only when no other user
 * could change it or the folders that lead to it, and an empty string otherwise. Each table case
 * rebuilds the same program under the user's root through MakeProgram, then changes one
 * permission, owner or file type before asking. The link test shows that the judgment follows the
 * resolved program's own folders, not the link's. Cases that change ownership need root and are
 * skipped otherwise.
 */
#include "update/common/program_trust.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/text.h"
#include "tests/support/fresh_user.h"

namespace kestrum::update {
namespace {

namespace fs = std::filesystem;
using fs::perms;

class ProgramTrustTest : public test::FreshUserTest {
protected:
    fs::path folder() const { return user.root() / "apps/bin"; }
    fs::path program() const { return folder() / "installer"; }
    void MakeProgram() const {
        // Removing the whole apps tree first undoes what the previous case did, such as an added
        // write bit, a chown or a folder in the program's place, so each case starts from the same
        // state.
        fs::remove_all(user.root() / "apps");
        fs::create_directories(folder());
        std::ofstream(program()) << "#!/bin/sh\n";
        // Mode 0755 is the trusted baseline: only the owner may write, and group and others may
        // only read and run.
        fs::permissions(program(), perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                       perms::others_exec);
    }
    // Converts through the platform's UTF-16 strings both ways, so the tests compare plain
    // std::string values, where an empty result means not trusted.
    static std::string Trusted(const fs::path& path) {
        return platform::ToUtf8(TrustedProgramPath(platform::FromUtf8(path.string())));
    }
};

TEST_F(ProgramTrustTest, OnlyAProgramNoOtherUserCanChangeIsStarted) {
    // The expected path is built from the canonical root because a trusted result is the resolved
    // path, and the root may be reached through links.
    const std::string resolved = fs::canonical(user.root()).string() + "/apps/bin/installer";
    struct Case {
        const char* label;
        std::function<void()> arrange;
        bool trusted;
        bool needsRoot = false;
    };
    // The sticky-bit case gives everyone write access to the folder above and is still trusted,
    // because with the sticky bit others cannot remove or rename entries they don't own. The two
    // chown cases need root.
    const Case cases[] = {
        {"this user's program in this user's folders", [] {}, true},
        {"a program others may write", [&] { fs::permissions(program(), perms::others_write, fs::perm_options::add); },
         false},
        {"a program its group may write",
         [&] { fs::permissions(program(), perms::group_write, fs::perm_options::add); }, false},
        {"a folder above that others may write",
         [&] { fs::permissions(user.root() / "apps", perms::others_write, fs::perm_options::add); }, false},
        {"a shared folder above with the sticky bit",
         [&] { fs::permissions(user.root() / "apps", perms::all | perms::sticky_bit); }, true},
        {"a program that cannot run", [&] { fs::permissions(program(), perms::owner_read | perms::owner_write); },
         false},
        {"nothing there", [&] { fs::remove(program()); }, false},
        {"a folder in its place",
         [&] {
             fs::remove(program());
             fs::create_directory(program());
         },
         false},
        {"a program of another user", [&] { ASSERT_EQ(::chown(program().c_str(), 4242, 4242), 0); }, false, true},
        {"a folder of another user", [&] { ASSERT_EQ(::chown(folder().c_str(), 4242, 4242), 0); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsRoot && ::geteuid() != 0) {
            continue; // only root can give a file away
        }
        // MakeProgram runs before arrange on every pass, so each arrange step starts from the 0755
        // program in freshly made folders.
        MakeProgram();
        c.arrange();
        // A program that isn't trusted yields an empty string, not an error.
        EXPECT_EQ(Trusted(program()), c.trusted ? resolved : "");
    }
}

TEST_F(ProgramTrustTest, ALinkIsJudgedByWhatItLeadsTo) {
    MakeProgram();
    fs::create_directories(user.root() / "links");
    fs::create_symlink(program(), user.root() / "links/installer");
    EXPECT_EQ(Trusted(user.root() / "links/installer"), fs::canonical(program()).string());

    // What starts is the resolved program, so a link others could swap afterwards changes nothing; the
    // folders of the program itself count.
    fs::permissions(user.root() / "links", perms::all);
    EXPECT_EQ(Trusted(user.root() / "links/installer"), fs::canonical(program()).string());
    // Making the program's own folder writable by all is what fails the check, although the link
    // itself has not changed.
    fs::permissions(folder(), perms::all);
    EXPECT_EQ(Trusted(user.root() / "links/installer"), "");
}

} // namespace
} // namespace kestrum::update
