/*
 * Checks how launcher secrets are turned into text and back: a prefix names the protection, hex
 * digits follow, and text that does not fit reads back as nothing.
 */
#include <gtest/gtest.h>

#include "launcher/secret.h"

namespace {

TEST(Secret, StoredFormsReadBack) {
    struct Case {
        const char* stored;
        std::optional<std::string> secret;
    };
    // Hex pairs may be in either case, so 4A4b gives the bytes 0x4A and 0x4B, JK. An odd digit
    // count, a non-hex digit or the byte ff, which is not UTF-8, gives nothing; no digits at all
    // give an empty secret.
    for (const Case& c : {Case{"plain:616263", "abc"}, Case{"plain:61626", std::nullopt},
                          Case{"plain:zz", std::nullopt}, Case{"plain:", ""}, Case{"PLAIN:616263", std::nullopt},
                          Case{"dpapi", std::nullopt}, Case{"", std::nullopt}, Case{"plain:ff", std::nullopt},
                          Case{"plain:4A4b", "JK"}, Case{"other:616263", std::nullopt}}) {
        EXPECT_EQ(unprotect_secret(c.stored), c.secret) << c.stored;
    }
}

TEST(Secret, ProtectRoundTrips) {
    for (const std::string& secret : {std::string(), std::string("M.C5_refresh-token"), std::string("na\xc3\xafve")}) {
        const std::string stored = protect_secret(secret);
        EXPECT_TRUE(stored.starts_with("dpapi:") || stored.starts_with("plain:")) << stored;
        EXPECT_EQ(unprotect_secret(stored), secret);
    }
#ifdef _WIN32
    // Windows protects the secret: the stored text does not carry it in the clear.
    EXPECT_TRUE(protect_secret("abc").starts_with("dpapi:"));
    EXPECT_FALSE(unprotect_secret("dpapi:00112233"));
#endif
}

TEST(Secret, HexCodec) {
    const std::vector<uint8_t> bytes = {0x0a, 0xff, 0x00};
    EXPECT_EQ(hex_encode(bytes), "0aff00");
    EXPECT_EQ(hex_decode("0AfF00"), bytes);
    EXPECT_FALSE(hex_decode("0g"));
    EXPECT_FALSE(hex_decode("abc"));
}

}  // namespace
