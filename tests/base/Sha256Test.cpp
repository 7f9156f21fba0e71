/*
 * Checks Sha256Hex against the published SHA-256 examples. Also checks NormalizeSha256Hex, which
 * takes exactly 64 hexadecimal digits of either case and returns them lowercase, or an empty
 * optional for anything else.
 */
#include "base/Sha256.h"

#include <gtest/gtest.h>

namespace {

TEST(Sha256, DigestsOfTheStandardsExamples) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Every byte counts, a NUL as much as any other.
    EXPECT_NE(Sha256Hex(std::string("a\0b", 3)), Sha256Hex("a"));
}

TEST(Sha256, OnlySixtyFourHexadecimalDigitsAreADigest) {
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(NormalizeSha256Hex(lower), lower);
    EXPECT_EQ(NormalizeSha256Hex("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"), lower);
    // The inputs are empty, 63 digits, 65 digits, a non-hex letter, a leading space, a trailing
    // newline, and 64 NULs (right length, no digits).
    for (const std::string& text : { std::string(""), lower.substr(1), lower + "0", "g" + lower.substr(1),
                                     " " + lower.substr(1), lower.substr(0, 63) + "\n", std::string(64, '\0') }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(NormalizeSha256Hex(text).has_value());
    }
}

}  // namespace
