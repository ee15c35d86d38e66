// Chat, titles and names from servers are drawn, measured and wrapped as bitmap text:
// on any bytes none may crash or hang, the wrapping always gives a line and loses no
// visible character, and the list only ever grows by whole quads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fuzz_agree.h"
#include "foundation/formatting_codes.h"
#include "ui/bitmap_text.h"
#include "ui/section_codes.h"
#include "ui/sprite_atlas.h"
#include "ui/text_wrap.h"

namespace {

UiDrawList& shared_list() {
    static UiDrawList list = [] {
        GuiSprite page{"font/page", std::vector<uint8_t>(64 * 64 * 4, 255), 64, 64};
        UiDrawList made = ui_draw_list_from_atlas(sprite_atlas_build({page}));
        BitmapFontData data;
        data.page_names = {"font/page"};
        for (uint32_t c = 32; c < 127; ++c)
            data.glyphs[c] = BitmapGlyph{1, 0, static_cast<float>(c % 7), static_cast<uint16_t>(c % 8 * 8), 0, 0,
                                         static_cast<uint8_t>(c % 6), 8};
        ui_set_bitmap_font(made, data);
        return made;
    }();
    return list;
}

std::string visible(std::string_view text) {
    std::string out;
    for (char c : strip_formatting_codes(text))
        if (c != ' ') out += c;
    return out;
}

}  // namespace

int text_layout_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the width, from below one glyph (and below zero) up.
    const float width = static_cast<float>(static_cast<int>(data[0]) - 16);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    UiDrawList& list = shared_list();
    const BitmapFont& font = ui_bitmap_font(list);

    const std::vector<std::string> lines = chat_wrap_message(font, text, width);
    agree(!lines.empty());
    // Plain text without codes comes through whole: every character but the blanks
    // that end lines, in order.
    bool plain = true;
    for (char c : text) plain = plain && c >= 0x20 && c <= 0x7E;
    if (plain) {
        std::string joined;
        for (const std::string& line : lines) joined += line;
        agree(visible(joined) == visible(text));
    }
    agree(!wrap_text_lines(font, text, width).empty());
    agree(!ui_wrap_text(font, text, 1, width).empty());

    ui_clear(list);
    const float drawn = ui_draw_bitmap_text(list, 0, 0, 1, {1, 1, 1, 1}, text, true);
    agree(drawn >= 0);
    agree(drawn == bitmap_font_text_width(font, text, 1));
    agree(list.vertices.size() % kUiQuadFloats == 0);
    agree(font_active_codes(text).size() <= 3 * 6 + 9);
    return 0;
}
