// The one-line editor every text field shares: the editing keys by their virtual-key
// codes, the caret held to the text, the limit and filter of each field, and the
// clipboard keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/text_editor.h"

namespace {
namespace text_editor_test {

constexpr uint32_t kBackspace = 8, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46, kA = 65, kC = 67,
                   kV = 86, kX = 88;
constexpr TextKeyMods kPlain{}, kCtrl{true, false}, kShift{false, true}, kCtrlShift{true, true};

struct Field {
    explicit Field(std::string initial, TextFieldRules field_rules = {16, true})
        : text(std::move(initial)), rules(field_rules) {}

    std::string text;
    TextCaret caret;  // at the end until edited, as a field opened with text in it
    TextFieldRules rules;
    std::string clipboard;

    TextEdit edit() { return text_edit(text, caret, rules); }
    bool key(uint32_t code, TextKeyMods mods = {}) {
        TextClipboard board;
        board.set = [this](const std::string& t) { clipboard = t; };
        board.get = [this]() -> std::optional<std::string> { return clipboard; };
        return text_edit_key(edit(), code, mods, board);
    }
    void type(std::string_view t) { text_edit_insert(edit(), t); }
};

TEST(TextEditor, CtrlAThenTypingReplacesTheWholeText) {
    Field f{"Minecraft-server"};
    EXPECT_TRUE(f.key(kA, kCtrl));
    f.type("Thuis");
    EXPECT_EQ(f.text, "Thuis");
    EXPECT_EQ(f.caret.cursor, 5u);
    // Without Ctrl, A is a typed letter and no key of the editor.
    EXPECT_FALSE(f.key(kA));
    EXPECT_EQ(f.text, "Thuis");
}

TEST(TextEditor, KeysMoveSelectAndDeleteByCharacterAndWord) {
    struct Step {
        uint32_t key;
        TextKeyMods mods;
        const char* typed;  // typed after the key, when not null
        const char* text;
        size_t cursor, anchor;
    };
    const Step steps[] = {
        {kHome, kPlain, "> ", "> één twee", 2, 2},  // a caret at the end moves home; characters, not bytes
        {kEnd, kPlain, nullptr, "> één twee", 10, 10},
        {kLeft, kCtrl, nullptr, "> één twee", 6, 6},
        {kLeft, kCtrlShift, nullptr, "> één twee", 2, 6},
        {kBackspace, kPlain, nullptr, "> twee", 2, 2},  // a selection goes whole
        {kRight, kShift, nullptr, "> twee", 3, 2},
        {kRight, kPlain, nullptr, "> twee", 4, 4},     // without Shift the selection collapses at the cursor
        {kDelete, kCtrl, nullptr, "> tw", 4, 4},
        {kBackspace, kCtrl, nullptr, "> ", 2, 2},
        {kLeft, kPlain, nullptr, "> ", 1, 1},
        {kDelete, kPlain, nullptr, ">", 1, 1},
        {kRight, kPlain, nullptr, ">", 1, 1},          // held at the end
        {kHome, kPlain, nullptr, ">", 0, 0},
        {kBackspace, kPlain, nullptr, ">", 0, 0},      // nothing before the start
        {kLeft, kPlain, nullptr, ">", 0, 0},
    };
    Field f{"één twee"};
    for (const Step& s : steps) {
        EXPECT_TRUE(f.key(s.key, s.mods));
        if (s.typed) f.type(s.typed);
        EXPECT_EQ(f.text, s.text) << s.key;
        EXPECT_EQ(f.caret.cursor, s.cursor) << s.key << " " << s.text;
        EXPECT_EQ(f.caret.anchor, s.anchor) << s.key << " " << s.text;
    }
}

TEST(TextEditor, ClipboardKeysCopyCutAndPasteWithinTheLimitAndFilter) {
    Field f{"abc def"};
    f.key(kHome);
    f.key(kRight, kCtrlShift);
    EXPECT_TRUE(f.key(kC, kCtrl));
    EXPECT_EQ(f.clipboard, "abc ");
    EXPECT_EQ(f.text, "abc def");
    EXPECT_TRUE(f.key(kX, kCtrl));
    EXPECT_EQ(f.text, "def");
    f.key(kEnd);
    EXPECT_TRUE(f.key(kV, kCtrl));
    EXPECT_EQ(f.text, "defabc ");
    // A paste loses its control characters and stops at the field's 16 characters.
    f.clipboard = "1\n2\t3\x7F" "456789012345";
    f.key(kV, kCtrl);
    EXPECT_EQ(f.text, "defabc 123456789");
    EXPECT_EQ(f.caret.cursor, 16u);
    // The chat's rules keep the section sign out; a server name's let it in.
    Field chat("", {256, false});
    chat.type("\xC2\xA7" "6goud");
    EXPECT_EQ(chat.text, "6goud");
    Field name("", {32, true});
    name.type("\xC2\xA7" "6goud");
    EXPECT_EQ(name.text, "\xC2\xA7" "6goud");
    // Without a clipboard the copy keys still count as the editor's, and paste adds nothing.
    Field bare{"xyz"};
    EXPECT_TRUE(text_edit_key(bare.edit(), kV, kCtrl, {}));
    EXPECT_EQ(bare.text, "xyz");
}

TEST(TextEditor, ACaretBeyondAChangedTextIsHeldToIt) {
    Field f{"lang genoeg"};
    f.caret = {11, 3};
    f.text = "kort";
    f.key(kBackspace);  // the selection 3..4 of what is there now
    EXPECT_EQ(f.text, "kor");
    EXPECT_EQ(f.caret.cursor, 3u);
    f.caret = {SIZE_MAX, SIZE_MAX};
    f.type("t");
    EXPECT_EQ(f.text, "kort");
}

}  // namespace text_editor_test
}  // namespace
