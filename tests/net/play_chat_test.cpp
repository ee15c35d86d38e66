// Player chat: the line it makes, and where a broken packet still gives a line.
#include "net/play_chat.h"

#include <gtest/gtest.h>

#include <string>

#include "play_test_bytes.h"

namespace {

// The defaults make a whole packet that decodes to "<Steve> hoi", so a case only changes the
// fields it is about.
struct ChatFields {
    bool signature = true;
    std::string body = "hoi";
    int previous = 2;
    bool has_unsigned_content = false;
    std::string unsigned_content;
    int32_t filter = 0;
    int32_t mask_words = 0;
    int32_t chat_type = 1;
    std::string name = "Steve";
};

// A network NBT compound {text: "..."}.
void nbt_text_compound(TestBytes& b, std::string_view text) {
    // Tag 10 opens the compound without a name, tag 8 is a string with the two-byte name length 4,
    // and the closing 0 ends the compound. The text length is big-endian in two bytes, so the text
    // must stay below 65536 bytes.
    b.u8(10).u8(8).u8(0).u8(4);
    b.raw({'t', 'e', 'x', 't'});
    b.u8(static_cast<uint8_t>(text.size() >> 8)).u8(static_cast<uint8_t>(text.size()));
    b.bytes.insert(b.bytes.end(), text.begin(), text.end());
    b.u8(0);
}

TestBytes chat_body(const ChatFields& f) {
    TestBytes b;
    b.varint(7).i64(1).i64(2).varint(0);
    b.boolean(f.signature);
    if (f.signature) b.raw(std::vector<uint8_t>(256, 0xAA));
    b.string(f.body);
    b.i64(1700000000000).i64(-5);
    b.varint(f.previous);
    // Each entry is an id, and only id 0 is followed by 256 signature bytes. A decoder that skips
    // or invents a signature loses its place in the fields after it.
    for (int i = 0; i < f.previous; ++i) {
        b.varint(i);  // id 0 carries its own signature
        if (i == 0) b.raw(std::vector<uint8_t>(256, 0xBB));
    }
    b.boolean(f.has_unsigned_content);
    if (f.has_unsigned_content) nbt_text_compound(b, f.unsigned_content);
    b.varint(f.filter);
    // The mask is written for filter type 2 alone; for type 1 the chat type follows at once.
    if (f.filter == 2) {
        b.varint(f.mask_words);
        for (int i = 0; i < f.mask_words; ++i) b.i64(i);
    }
    b.varint(f.chat_type);
    nbt_text_compound(b, f.name);
    b.boolean(false);  // no target name
    return b;
}

}  // namespace

// Once the body has been read, a field that is broken, over its limit or not usable still gives a
// line: "<?> " with the best text known by then. That text is the unsigned content if it was read,
// else the body.
TEST(PlayChat, LinesFromWholePackets) {
    struct Case {
        const char* what;
        ChatFields fields;
        const char* line;
    };
    ChatFields plain;
    ChatFields unsigned_content;
    unsigned_content.has_unsigned_content = true;
    // Unsigned content is shown as plain text, its formatting codes dropped.
    unsigned_content.unsigned_content = "§canders";
    ChatFields inline_type;
    inline_type.chat_type = 0;
    ChatFields nameless;
    nameless.name = "";
    ChatFields unsigned_inline = unsigned_content;
    unsigned_inline.chat_type = 0;
    ChatFields filtered;
    filtered.filter = 2;
    // 64 mask words are still accepted; 65 make the decoder give up on the rest of the packet,
    // which costs the sender's name but not the text.
    filtered.mask_words = 64;
    ChatFields over_filtered = filtered;
    over_filtered.mask_words = 65;
    ChatFields unsigned_sender;
    unsigned_sender.signature = false;
    unsigned_sender.previous = 0;
    ChatFields too_many_previous;
    too_many_previous.previous = 21;
    ChatFields max_previous;
    max_previous.previous = 20;
    ChatFields filter_one;
    filter_one.filter = 1;
    const Case cases[] = {
        {"plain", plain, "<Steve> hoi"},
        {"unsigned content replaces the body", unsigned_content, "<Steve> anders"},
        {"inline chat type", inline_type, "<?> hoi"},
        {"empty sender name", nameless, "<?> hoi"},
        {"fallback keeps the unsigned content", unsigned_inline, "<?> anders"},
        {"filter mask of 64 words", filtered, "<Steve> hoi"},
        {"filter mask of 65 words", over_filtered, "<?> hoi"},
        {"filter type without a mask", filter_one, "<Steve> hoi"},
        {"no signatures", unsigned_sender, "<Steve> hoi"},
        {"20 previous messages", max_previous, "<Steve> hoi"},
        {"21 previous messages", too_many_previous, "<?> hoi"},
    };
    for (const Case& c : cases) {
        Result<std::string> line = decode_player_chat(chat_body(c.fields).bytes);
        ASSERT_TRUE(line) << c.what << ": " << line.error().message;
        EXPECT_EQ(line.value(), c.line) << c.what;
    }
}

TEST(PlayChat, CutAfterTheBodyGivesTheFallbackAndBeforeItAnError) {
    ChatFields fields;
    TestBytes full = chat_body(fields);
    // The bytes before the body: id 1, UUID 16, index 1, signature flag 1 and signature 256,
    // together 275. The body "hoi" adds a length byte and 3 letters, so it is complete from a cut
    // of 279 on.
    size_t header = 1 + 16 + 1 + 1 + 256;
    size_t body_end = header + 1 + 3;
    // The longest cut here drops the last two bytes: the target flag and the end tag of the name.
    // That leaves the name unreadable, so the fallback is still expected. Dropping the flag alone
    // is tested after the loop.
    for (size_t cut = 0; cut < full.bytes.size() - 1; ++cut) {
        std::vector<uint8_t> part(full.bytes.begin(), full.bytes.begin() + static_cast<long>(cut));
        Result<std::string> line = decode_player_chat(part);
        if (cut < body_end) {
            EXPECT_FALSE(line) << cut;
        } else {
            ASSERT_TRUE(line) << cut;
            EXPECT_EQ(line.value(), "<?> hoi") << cut;
        }
    }
    // The optional target name is not needed.
    std::vector<uint8_t> no_target(full.bytes.begin(), full.bytes.end() - 1);
    EXPECT_EQ(decode_player_chat(no_target).value_or(""), "<Steve> hoi");
}

TEST(PlayChat, HeaderErrors) {
    TestBytes short_signature;
    // The flag promises a signature of 256 bytes and only 255 follow. This lies before the body,
    // so there is no text to fall back on and the result is an error.
    short_signature.varint(0).i64(0).i64(0).varint(0).u8(1).raw(std::vector<uint8_t>(255, 0));
    Result<std::string> line = decode_player_chat(short_signature.bytes);
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().message, "pakket is korter dan verwacht");

    ChatFields long_body;
    // 1025 letters are one over the limit. The body itself is refused, so this is an error and not
    // a fallback line; 1024 letters pass whole.
    long_body.body = std::string(1025, 'a');
    Result<std::string> too_long = decode_player_chat(chat_body(long_body).bytes);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind, ErrorKind::InvalidData);
    ChatFields max_body;
    max_body.body = std::string(1024, 'a');
    EXPECT_EQ(decode_player_chat(chat_body(max_body).bytes).value_or(""), "<Steve> " + max_body.body);
}
