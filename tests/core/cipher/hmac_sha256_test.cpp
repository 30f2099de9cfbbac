/*
 * Checks HmacSha256 against fixed key, message and tag vectors, and checks that TagsEqual accepts
 * only byte-identical tags. Each vector's expected tag is kept as hex text and turned into bytes
 * with Hex before it is compared.
 */
#include "core/cipher/hmac_sha256.h"

#include "tests/core/cipher/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrum::core {
namespace {

using test::Hex;

// Copies each character of the text as one byte, without a terminator, so "Jefe" gives four bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The name is printed when a case fails, and tag holds the expected digest as hex.
struct HmacCase {
    const char* name;
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> message;
    const char* tag;
};

// RFC 4231: a short key, a key shorter than its message, and a key longer than one block (hashed first).
const HmacCase kHmacCases[] = {
    {"rfc4231_1", std::vector<std::uint8_t>(20, 0x0b), Bytes("Hi There"),
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"rfc4231_2", Bytes("Jefe"), Bytes("what do ya want for nothing?"),
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"rfc4231_4", Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<std::uint8_t>(50, 0xcd),
     "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {"rfc4231_6", std::vector<std::uint8_t>(131, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
};

TEST(HmacSha256, MatchesTheStandardVectors) {
    for (const auto& c : kHmacCases) {
        // HmacSha256 writes through a raw pointer, so the buffer is sized to a full digest before
        // the call.
        std::vector<std::uint8_t> tag(kSha256DigestBytes);
        HmacSha256(c.key, c.message, tag.data());
        EXPECT_EQ(tag, Hex(c.tag)) << c.name;
    }
}

TEST(HmacSha256, TagsEqualOnlyForTheSameBytes) {
    const auto a = Hex("00112233");
    EXPECT_TRUE(TagsEqual(a, Hex("00112233")));
    EXPECT_FALSE(TagsEqual(a, Hex("00112232")));
    // A shorter tag that is a prefix of the other must still compare unequal.
    EXPECT_FALSE(TagsEqual(a, Hex("001122")));
}

} // namespace
} // namespace kestrum::core
