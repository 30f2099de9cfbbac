// Where the keys and passwords of a process live: the group table, plain images of groups, login passwords and
// the cipher schedules each sit in pages that a core dump leaves out.
#include <gtest/gtest.h>

#include "core/cipher/cipher_context.h"
#include "core/groups/group_table.h"
#include "core/groups/secret_bytes.h"
#include "core/login/password_text.h"
#include "tests/support/memory_map.h"

namespace kestrum::core {
namespace {

TEST(SecretMemory, KeysAndPasswordsAreLeftOutOfCoreDumps) {
    SecretBytes image(70000);
    PasswordText password;
    ASSERT_TRUE(password.Assign(u"secret"));
    CipherContext context;
    GroupTable& table = TheGroupTable();
    struct Case {
        const char* what;
        const void* address;
    } const cases[] = {
        {"group table, first slot", &table.front()},
        {"group table, last slot", &table.back()},
        {"plain image", image.data()},
        {"plain image, last byte", image.data() + image.size() - 1},
        {"login password", password.View().data()},
        {"encryption schedule", &context.encryptSchedule},
        {"decryption schedule", &context.decryptSchedule},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(test::MappingFlags(c.address).contains("dd")) << c.what;
    }
    // An ordinary allocation beside them is not marked: the flag is the holders' own.
    const auto plain = std::make_unique<std::array<char, 70000>>();
    EXPECT_FALSE(test::MappingFlags(plain->data()).contains("dd"));
}

} // namespace
} // namespace kestrum::core
