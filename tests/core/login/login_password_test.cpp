#include "core/login/login_password.h"

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/cipher_context.h"
#include "core/cipher/key_text.h"
#include "core/format/password_blob.h"
#include "platform/code_page.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

const std::u16string kLoginKey = platform::ProfileSectionKey(u"Login");

std::vector<std::uint8_t> StoredValue(std::u16string_view name) {
    std::vector<std::uint8_t> value;
    // A missing value reads as empty, which the tests check for.
    (void)platform::GetBinaryValue(kLoginKey, name, value);
    return value;
}

void StoreValue(std::u16string_view name, const std::vector<std::uint8_t>& value) {
    ASSERT_EQ(platform::SetBinaryValue(kLoginKey, name, value, platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);
}

std::u16string ReadBack() {
    PasswordText text;
    if (ReadLoginPassword(text) != kPasswordTextRead) {
        return u"<none>";
    }
    return std::u16string(text.View());
}

class LoginPasswordTest : public kestrum::test::FreshUserTest {};

TEST_F(LoginPasswordTest, RoundTripsEveryTextThatFitsItsCodePage) {
    struct Case {
        unsigned codePage;
        std::u16string password;
        std::u16string otherCase;
    };
    // 31 bytes in CP932: fifteen double-byte characters and one ASCII letter.
    const std::u16string japanese = std::u16string(15, u'\u65e5') + u"a";
    const Case cases[] = {
        {1252, u"x", u"X"},
        {1252, u"Abcdefghijklmnopqrstuvwxyz01234", u"abcdefghijklmnopqrstuvwxyz01234"},
        {1252, u"\u00e9t\u00e9", u"\u00c9T\u00c9"},
        {932, japanese, std::u16string(15, u'\u65e5') + u"A"},
    };
    for (const auto& c : cases) {
        platform::ScopedCodePages pages(c.codePage, 437);
        ASSERT_EQ(WriteLoginPassword(c.password), kPasswordWritten);
        EXPECT_EQ(HasLoginPassword(), kLoginPasswordPresent);
        EXPECT_EQ(ReadBack(), c.password);
        EXPECT_EQ(VerifyLoginPassword(c.password), kPasswordMatches);
        EXPECT_EQ(VerifyLoginPassword(c.otherCase), kPasswordDiffers);
        EXPECT_EQ(VerifyLoginPassword(c.password.substr(0, c.password.size() - 1)), kPasswordDiffers);
        EXPECT_EQ(VerifyLoginPassword(c.password + u"1"), kPasswordDiffers);
        EXPECT_EQ(VerifyLoginPassword(u""), kPasswordDiffers);
    }
}

TEST_F(LoginPasswordTest, TextTheStoredFormCannotHoldIsRefusedBeforeWriting) {
    platform::ScopedCodePages pages(932, 932);
    ASSERT_EQ(WriteLoginPassword(u"kept"), kPasswordWritten);
    const auto before = StoredValue(u"pw");
    const std::u16string refused[] = {
        std::u16string(32, u'a'),      // 32 bytes leave no room for the zero
        std::u16string(16, u'\u65e5'), // 32 bytes in CP932
        u"\u00e9\u20ac\U0001F600",     // not in CP932
        std::u16string(u"a\0b", 3),
    };
    for (const auto& password : refused) {
        EXPECT_EQ(WriteLoginPassword(password), kPasswordNotWritten);
        EXPECT_EQ(WriteNewPassword(password), kPasswordNotWritten);
    }
    EXPECT_EQ(StoredValue(u"pw"), before);
    EXPECT_TRUE(StoredValue(u"NewPw").empty());
    EXPECT_EQ(ReadBack(), u"kept");
}

TEST_F(LoginPasswordTest, OnlyAValueOfExactly432BytesCounts) {
    platform::ScopedCodePages pages(1252, 850);
    ASSERT_EQ(WriteLoginPassword(u"secret"), kPasswordWritten);
    const auto blob = StoredValue(u"pw");
    ASSERT_EQ(blob.size(), kPasswordBlobBytes);
    struct Case {
        std::size_t size;
        int has;
        const char16_t* read;
    };
    const Case cases[] = {{431, kNoLoginPassword, u"<none>"},
                          {432, kLoginPasswordPresent, u"secret"},
                          {433, kNoLoginPassword, u"<none>"},
                          {0, kNoLoginPassword, u"<none>"}};
    for (const auto& c : cases) {
        auto value = blob;
        value.resize(c.size, 0);
        StoreValue(u"pw", value);
        EXPECT_EQ(HasLoginPassword(), c.has) << c.size;
        EXPECT_EQ(ReadBack(), c.read) << c.size;
        EXPECT_EQ(VerifyLoginPassword(u"secret"), c.has) << c.size;
    }
}

// A value of the right type and size that holds no password text is damaged, never a password that differs:
// a blob without a zero among its 32 password bytes, and bytes that are no blob of ours.
TEST_F(LoginPasswordTest, AValueWithoutPasswordTextIsToldDamaged) {
    platform::ScopedCodePages pages(1252, 850);
    // 32 password bytes and no zero among them, as no writer of ours makes.
    SpreadBuffer spread{};
    for (std::size_t j = 0; j < kSpreadPasswordField; ++j) {
        spread[j * kSpreadStride] = 'a';
    }
    CipherContext context;
    std::array<std::uint8_t, 32> key{};
    KeyFromText(key.data(), BuiltInPassphrase());
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    PasswordBlob blob{};
    ASSERT_EQ(EncryptPasswordBlob(context, spread, blob), kPasswordBlobDone);
    const std::vector<std::vector<std::uint8_t>> values{std::vector<std::uint8_t>(blob.begin(), blob.end()),
                                                        std::vector<std::uint8_t>(kPasswordBlobBytes, 0x5A)};
    for (const auto& value : values) {
        StoreValue(u"pw", value);
        EXPECT_EQ(HasLoginPassword(), kLoginPasswordPresent);
        EXPECT_EQ(ReadBack(), u"<none>");
        PasswordText text;
        EXPECT_EQ(ReadLoginPassword(text), kPasswordDamaged);
        EXPECT_EQ(VerifyLoginPassword(std::u16string(32, u'a')), kStoredPasswordDamaged);
        EXPECT_EQ(VerifyLoginPassword(u""), kStoredPasswordDamaged);
    }
}

TEST_F(LoginPasswordTest, HandOverValuesAreNotTheLoginPassword) {
    platform::ScopedCodePages pages(1252, 850);
    EXPECT_EQ(HasLoginPassword(), kNoLoginPassword);
    EXPECT_EQ(VerifyLoginPassword(u""), kPasswordDiffers);
    EXPECT_EQ(ReadBack(), u"<none>");
    ASSERT_EQ(WriteNewPassword(u"fresh"), kPasswordWritten);
    ASSERT_EQ(WriteUpdatedPassword(u"typed"), kPasswordWritten);
    EXPECT_EQ(HasLoginPassword(), kNoLoginPassword);
    EXPECT_EQ(VerifyLoginPassword(u"fresh"), kPasswordDiffers);
    EXPECT_EQ(ReadBack(), u"<none>");
    PasswordText text;
    ASSERT_EQ(ReadPasswordValue(kLoginValueNewPassword, text), kPasswordTextRead);
    EXPECT_EQ(text.View(), u"fresh");
    ASSERT_EQ(ReadPasswordValue(kLoginValueUpdatedPassword, text), kPasswordTextRead);
    EXPECT_EQ(text.View(), u"typed");
}

TEST_F(LoginPasswordTest, SamePasswordWrittenTwiceGivesDifferentBlobs) {
    platform::ScopedCodePages pages(1252, 850);
    ASSERT_EQ(WriteLoginPassword(u"twice"), kPasswordWritten);
    const auto first = StoredValue(u"pw");
    ASSERT_EQ(WriteLoginPassword(u"twice"), kPasswordWritten);
    EXPECT_NE(StoredValue(u"pw"), first);
    EXPECT_EQ(ReadBack(), u"twice");
}

TEST_F(LoginPasswordTest, UnwritableHiveReportsNothingWritten) {
    platform::ScopedCodePages pages(1252, 850);
    // A configuration folder below a plain file can never be made.
    const auto blocker = user.root() / "blocker";
    { std::ofstream(blocker).put('x'); }
    user.setEnv("XDG_CONFIG_HOME", (blocker / "config").string());
    EXPECT_EQ(WriteLoginPassword(u"lost"), kPasswordNotWritten);
    EXPECT_EQ(WriteNewPassword(u"lost"), kPasswordNotWritten);
    EXPECT_EQ(HasLoginPassword(), kNoLoginPassword);
    EXPECT_EQ(ReadBack(), u"<none>");
}

// The code pages are the user's, fixed at first use: a terminal with another locale reads the same bytes
// as the same text, so a password with characters beyond ASCII still logs in.
TEST_F(LoginPasswordTest, NonAsciiPasswordSetUnderOneLocaleVerifiesUnderAnother) {
    user.setEnv("LC_ALL", std::nullopt);
    user.setEnv("LC_CTYPE", std::nullopt);
    user.setEnv("LANG", "ja_JP.UTF-8");
    ASSERT_EQ(WriteLoginPassword(u"日本語のpw"), kPasswordWritten);
    for (const char* lang : {"en_US.UTF-8", "ru_RU.UTF-8", "C"}) {
        SCOPED_TRACE(lang);
        user.setEnv("LANG", lang);
        EXPECT_EQ(VerifyLoginPassword(u"日本語のpw"), kPasswordMatches);
        EXPECT_EQ(ReadBack(), u"日本語のpw");
    }
}

// Bytes that are no text of the code page in force cannot be compared with anything typed: that is said
// apart from a wrong entry, which counts toward the wipe.
TEST_F(LoginPasswordTest, StoredBytesThatDoNotDecodeAreToldApartFromAWrongEntry) {
    {
        platform::ScopedCodePages pages(932, 932);
        ASSERT_EQ(WriteLoginPassword(u"、pw"), kPasswordWritten); // 0x81 0x41: no character of 1252
    }
    platform::ScopedCodePages pages(1252, 850);
    EXPECT_EQ(VerifyLoginPassword(u"、pw"), kStoredPasswordNotDecodable);
    EXPECT_EQ(VerifyLoginPassword(u"anything"), kStoredPasswordNotDecodable);
    PasswordText text;
    EXPECT_EQ(ReadLoginPassword(text), kPasswordNotDecodable);
    EXPECT_TRUE(text.Empty());
    ASSERT_EQ(platform::DeleteValue(kLoginKey, u"pw"), platform::RegistryResult::kSuccess);
    EXPECT_EQ(VerifyLoginPassword(u"anything"), kPasswordDiffers);
}

} // namespace
} // namespace kestrum::core
