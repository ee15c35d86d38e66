/*
 * Splits received text into stored lines, draws the newest of them from the bottom up and answers
 * which line lies under the mouse. A stored line keeps its text as received beside a decorated
 * form: merging and hit testing read the former, drawing wraps the latter. Drawing rebuilds the
 * hit ranges, so the hit test answers for the last drawing and finds nothing before the first one.
 */
#include "hud/chat_lines.h"

#include <algorithm>
#include <cstdio>

#include "foundation/formatting_codes.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"
#include "ui/text_wrap.h"

namespace {

// Both limits count wrapped rows, so one long message can use up several of them.
constexpr size_t kLinesClosed = 10, kLinesOpen = 20;
constexpr float kLineHeight = 9, kBottomGap = 40;

std::string time_prefix(ChatClockTime wall) {
    char buffer[32];
    // The literal is split after A7 because the hex escape would otherwise take in the digit 8.
    // 7:05 becomes "[07:05] ", and the closing reset code keeps the grey out of the message.
    std::snprintf(buffer, sizeof buffer, "\xC2\xA7" "8[%02d:%02d]\xC2\xA7r ", std::clamp(wall.hour, 0, 23),
                  std::clamp(wall.minute, 0, 59));
    return buffer;
}

bool mentions(std::string_view line, const std::optional<std::string>& name) {
    if (!name || name->empty()) return false;
    const std::string plain = chat_lower_ascii(strip_formatting_codes(line));
    const std::string lowered = chat_lower_ascii(*name);
    // The player's own chat arrives as "<name> ..."; that is no mention.
    return plain.find(lowered) != std::string::npos && !plain.starts_with("<" + lowered + ">");
}

void add_line(ChatState& chat, std::string_view line, ChatInstant now, ChatClockTime wall) {
    const std::string prefix = chat.timestamps ? time_prefix(wall) : std::string();
    // Compares the text as received, so a differing time stamp does not prevent a merge. Only the
    // newest line is a candidate; the same text further back starts a new line.
    if (chat.merge && !chat.lines.empty() && chat.lines.back().text == line) {
        ChatLine& last = chat.lines.back();
        if (last.count < UINT32_MAX) ++last.count;
        // The new arrival time restarts the fade of the merged line.
        last.received = now;
        // Built afresh from the received text; appending to the old display would pile up "x2 x3".
        last.display = prefix + std::string(line) + " \xC2\xA7" "7x" + std::to_string(last.count);
        return;
    }
    chat.lines.push_back(ChatLine{prefix + std::string(line), std::string(line), now, 1, mentions(line, chat.highlight_name)});
}

}  // namespace

void chat_add_message(ChatState& chat, std::string_view text, ChatInstant now, ChatClockTime wall) {
    size_t start = 0;
    // "a\r\nb" gives "a" and "b", "a\n\nb" keeps the empty line between them, and a final line
    // feed adds nothing.
    while (start < text.size()) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view line = text.substr(start, end - start);
        if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        add_line(chat, line, now, wall);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    if (chat.lines.size() > kChatLinesMax)
        chat.lines.erase(chat.lines.begin(), chat.lines.begin() + static_cast<std::ptrdiff_t>(chat.lines.size() - kChatLinesMax));
}

float chat_line_opacity(ChatInstant received, ChatInstant now) {
    // Age in ticks of 1/20 s. The comparison comes first because the unsigned difference would
    // wrap for a line newer than now. At 9.5 s, 190 ticks give a = 0.5 and an opacity of 0.25.
    const double ticks = now > received ? static_cast<double>(now - received) * 20.0 / 1e9 : 0.0;
    const double a = std::clamp((200.0 - ticks) / 20.0, 0.0, 1.0);
    // a squared at most 0.01 hides the line; compared before squaring, so that 9.9 s
    // lands on the hidden side and not on a rounding error above it.
    return a <= 0.1 ? 0.0f : static_cast<float>(a * a);
}

void chat_lines_draw(ChatState& chat, UiDrawList& list, float scale, float height, ChatInstant now) {
    chat.hit_ranges.clear();
    const size_t limit = chat.open ? kLinesOpen : kLinesClosed;
    size_t skip = chat.open ? chat.scroll : 0;
    struct Shown {
        std::string text;
        float alpha;
        size_t index;
    };
    std::vector<Shown> shown;
    const BitmapFont& font = ui_bitmap_font(list);
    for (size_t i = chat.lines.size(); i-- > 0 && shown.size() < limit;) {
        const ChatLine& line = chat.lines[i];
        const float alpha = chat.open ? 1.0f : chat_line_opacity(line.received, now);
        // Lines are stored by arrival and merging renews just the last one, so whatever is older
        // has faded at least as far.
        if (alpha <= 0) break;
        std::vector<std::string> wrapped = chat_wrap_message(font, line.display, kChatWidth);
        // A message's last row comes first, since shown[0] is the bottom row. The scroll skips
        // rows, so it can stop in the middle of a message.
        for (size_t k = wrapped.size(); k-- > 0 && shown.size() < limit;) {
            if (skip > 0) {
                --skip;
                continue;
            }
            shown.push_back({std::move(wrapped[k]), alpha, i});
        }
    }
    const float k = scale;
    for (size_t n = 0; n < shown.size(); ++n) {
        const Shown& s = shown[n];
        const bool highlight = chat.lines[s.index].highlight;
        const float bottom = height - kBottomGap - kLineHeight * static_cast<float>(n);
        const float top = bottom - kLineHeight;
        ui_fill_rect(list, 0, top * k, kChatBoxRight * k, kLineHeight * k, {0, 0, 0, s.alpha * (highlight ? 0.65f : 0.5f)});
        if (highlight) ui_fill_rect(list, 0, top * k, std::max(k, 1.0f), kLineHeight * k, {1.0f, 0.85f, 0.3f, s.alpha});
        ui_draw_bitmap_text(list, 4 * k, (top + 1) * k, k, {1, 1, 1, s.alpha}, s.text, true);
        // Stored without the scale, which is why the hit test takes GUI units.
        chat.hit_ranges.push_back({top, bottom, s.index});
    }
}

std::optional<std::string> chat_line_at_gui(const ChatState& chat, float x, float y) {
    // Written as a negation so that a NaN coordinate is turned away too.
    if (!(x >= 0 && x <= kChatBoxRight)) return std::nullopt;
    for (const ChatHitRange& range : chat.hit_ranges)
        if (range.top <= y && y < range.bottom && range.index < chat.lines.size())
            return strip_formatting_codes(chat.lines[range.index].text);
    return std::nullopt;
}
