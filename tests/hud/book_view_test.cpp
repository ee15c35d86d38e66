// The book view of a lectern or a book from the hand: which page shows, its wrapped
// lines, what a press on its arrows and buttons does, and what it draws.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "hud/book_view.h"
#include "hud/container_draw.h"
#include "hud/container_events.h"
#include "hud_test_support.h"

namespace {

ContainerScreen book_of(std::vector<std::string> pages, int32_t page_value, int32_t container_id = 5) {
    ContainerScreen screen = container_screen_layout(container_id, kMenuLectern, "").value_or(ContainerScreen{});
    screen.slots[0] = item_stack_of(4, 1);
    screen.slots[0].book_pages = std::move(pages);
    screen.data[0] = page_value;
    return screen;
}

std::string words(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += "woord ";
    return text;
}

TEST(BookView, PageShownAndItsLines) {
    struct Case {
        size_t pages;
        int32_t value;
        size_t page;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{3, 7, 2}, Case{3, -4, 0}, Case{3, 1, 1},
                          Case{3, std::numeric_limits<int32_t>::max(), 2}}) {
        const BookPage shown = book_page_shown(book_of(std::vector<std::string>(c.pages, "x"), c.value));
        EXPECT_EQ(shown.page, c.page) << c.pages << " " << c.value;
        EXPECT_EQ(shown.pages, c.pages);
    }
    ContainerScreen empty_slot = book_of({"a", "b"}, 1);
    empty_slot.slots[0] = ItemStack{};
    EXPECT_EQ(book_page_shown(empty_slot).pages, 0u);

    const UiDrawList list = test_list_with_font();
    EXPECT_TRUE(book_page_lines(list, book_of({}, 0)).empty());
    EXPECT_EQ(book_page_lines(list, book_of({words(400)}, 0)).size(), kBookLinesShown);
    // A colour set on one line still colours the next.
    const std::vector<std::string> coloured = book_page_lines(list, book_of({"\xC2\xA7" "c" + words(40)}, 0));
    ASSERT_GE(coloured.size(), 2u);
    EXPECT_TRUE(coloured[1].starts_with("\xC2\xA7" "c")) << coloured[1];
    // A page of a megabyte stays bounded, as one word and as words that wrap.
    EXPECT_EQ(book_page_lines(list, book_of({std::string(1 << 20, 'a')}, 0)).size(), 1u);
    EXPECT_EQ(book_page_lines(list, book_of({words(180'000)}, 0)).size(), kBookLinesShown);
}

TEST(BookView, PressesOnArrowsAndButtons) {
    // GUI 400 wide: the book's corner at x 104.
    struct Case {
        int32_t value, container_id;
        uint8_t mode;
        float x, y;
        BookPress press;
    };
    for (const Case& c : {
             Case{1, 5, 0, 147, 159, BookPress::Back},      Case{1, 5, 0, 169.9f, 171.9f, BookPress::Back},
             Case{0, 5, 0, 147, 159, BookPress::None},      // no way back from the first page
             Case{1, 5, 0, 220, 165, BookPress::Forward},   Case{2, 5, 0, 220, 165, BookPress::None},
             Case{7, 5, 0, 220, 165, BookPress::None},      Case{1, 5, 0, 243, 165, BookPress::None},
             Case{0, 5, 0, 100, 196, BookPress::Done},      Case{0, 5, 0, 198, 200, BookPress::None},
             Case{0, 5, 0, 202, 215.9f, BookPress::TakeBook}, Case{0, 5, 0, 300, 200, BookPress::None},
             // Adventure and spectator players and a book from the hand: "Done" alone.
             Case{0, 5, 2, 250, 200, BookPress::Done},      Case{0, 5, 3, 299, 200, BookPress::Done},
             Case{0, -1, 0, 250, 200, BookPress::Done},     Case{0, -1, 0, 300, 200, BookPress::None},
         }) {
        const ContainerScreen screen = book_of({"een", "twee", "drie"}, c.value, c.container_id);
        EXPECT_EQ(book_press_at(screen, c.mode, 400, c.x, c.y), c.press)
            << c.value << " " << c.container_id << " " << int(c.mode) << " " << c.x << "," << c.y;
    }

    // Turning starts from the page shown, so a value past the end turns back at once.
    ContainerScreen hand = book_of({"een", "twee", "drie"}, 7, -1);
    book_turn_page(hand, -1);
    EXPECT_EQ(hand.data[0], 1);
    book_turn_page(hand, 1);
    EXPECT_EQ(hand.data[0], 2);
}

struct BookDraw : HudFixture {
    BookDraw() {
        std::vector<GuiSprite> sprites = hud_test_sprites();
        for (const char* name : {"widget/page_backward", "widget/page_backward_highlighted", "widget/page_forward",
                                 "widget/page_forward_highlighted"})
            sprites.push_back(test_sprite(name, 23, 13));
        sprites.push_back(test_sprite("book", 192, 192));
        sprites.push_back(test_sprite("widget/button", 200, 20));
        list = test_list(sprites);
        ui_set_bitmap_font(list, test_font_data());
    }
    std::vector<NamedQuad> draw() {
        ui_clear(list);
        container_screen_draw(state, server, screens, list, items, 2, 400, 300, 800, 600);
        return named_quads(list);
    }
};

TEST(BookDraw, BookArrowsButtonsAndFourteenLines) {
    BookDraw d;
    d.screens.container = book_of({"een", words(400), "drie"}, 1);
    d.state.mouse_x = 150 * 2, d.state.mouse_y = 160 * 2;  // over the back arrow
    std::vector<NamedQuad> quads = d.draw();
    const auto book = quads_named(quads, "book");
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(std::tie(book[0].left, book[0].top), std::make_tuple(104.0f * 2, 2.0f * 2));
    EXPECT_EQ(quads_named(quads, "widget/page_backward_highlighted").size(), 1u);
    EXPECT_EQ(quads_named(quads, "widget/page_forward").size(), 1u);
    EXPECT_EQ(quads_named(quads, "widget/page_forward")[0].left, (104 + 116) * 2);
    // Black text rows: the page number and fourteen lines of the page.
    std::set<float> rows;
    for (const NamedQuad& q : quads)
        if (q.name.empty() && q.color.r == 0 && q.color.a == 1) rows.insert(q.top);
    EXPECT_EQ(rows.size(), 1 + kBookLinesShown);
    EXPECT_EQ(*rows.rbegin(), (32 + 9 * 13) * 2);

    // Survival at a lectern: two buttons; adventure: one.
    const size_t two = count_prefix(quads, "widget/button");
    d.server.game_mode = 2;
    const size_t one = count_prefix(d.draw(), "widget/button");
    EXPECT_EQ(two, 2 * one);
    // The last page: no forward arrow, and no slot panel behind the book.
    d.screens.container->data[0] = 2;
    d.state.mouse_x = d.state.mouse_y = 0;
    quads = d.draw();
    EXPECT_TRUE(quads_named(quads, "widget/page_forward").empty());
    EXPECT_EQ(quads_named(quads, "widget/page_backward").size(), 1u);
}

}  // namespace
