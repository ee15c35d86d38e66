/*
 * Cuts buffered console input into UTF-8 lines without reading anything itself. A reader appends
 * what arrived to the ConsoleInput and calls again: false means more input is needed or, once
 * `ended` is set, that nothing is left. A line leaves its buffer before its text is checked, so a
 * refused line does not block the next.
 */
#include "platform/console_input.h"

#include "base/utf8.h"
#include "platform/utf16_win32.h"

namespace {

// Backs off from `limit` to the start of the character it would cut.
constexpr char16_t kCtrlZ = 26;

// Steps back over at most three continuation bytes, since a UTF-8 character has at most four: if
// text[limit] is a character's third byte, the cut lands at limit - 2. The text must be longer
// than `limit`.
size_t character_boundary(const std::string& text, size_t limit) {
    size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
    // A cut at 0 would take nothing and make no progress.
    return cut == 0 ? limit : cut;
}

}  // namespace

bool console_take_line(ConsoleInput& input, ConsoleLine& line) {
    std::string& pending = input.pending;
    const size_t feed = pending.find('\n');
    size_t take = 0;
    size_t skip = 0;
    if (feed != std::string::npos && feed <= kConsoleLineMax) {
        take = feed;
        skip = 1;
    } else if (pending.size() > kConsoleLineMax) {
        take = character_boundary(pending, kConsoleLineMax);
    } else if (input.ended && !pending.empty()) {
        take = pending.size();
    } else {
        return false;
    }
    std::string text = pending.substr(0, take);
    pending.erase(0, take + skip);
    if (skip == 1 && !text.empty() && text.back() == '\r') text.pop_back();
    if (!text_is_utf8(text)) {
        line = ConsoleLine{ConsoleLineEnd::NotUtf8, {}};
        return true;
    }
    line = ConsoleLine{ConsoleLineEnd::Line, std::move(text)};
    return true;
}

bool console_take_wide_line(ConsoleInput& input, ConsoleLine& line) {
    std::u16string& pending = input.pending_wide;
    const size_t feed = pending.find(u'\n');
    if (feed == std::u16string::npos && !(input.ended && !pending.empty())) return false;
    const size_t take = feed == std::u16string::npos ? pending.size() : feed;
    std::u16string units = pending.substr(0, take);
    pending.erase(0, feed == std::u16string::npos ? take : take + 1);
    // Ctrl+Z counts here only as the first unit, and whatever was buffered after it is thrown
    // away.
    if (!units.empty() && units.front() == kCtrlZ) {
        input.ended = true;
        pending.clear();
        line = ConsoleLine{ConsoleLineEnd::EndOfInput, {}};
        return true;
    }
    if (feed != std::u16string::npos && !units.empty() && units.back() == u'\r') units.pop_back();
    std::wstring wide;
    wide.reserve(units.size());
    for (char16_t unit : units)
        if (unit != kCtrlZ) wide.push_back(static_cast<wchar_t>(unit));
    std::optional<std::string> text = wide_to_utf8(wide);
    if (!text) {
        line = ConsoleLine{ConsoleLineEnd::NotUtf8, {}};
        return true;
    }
    line = ConsoleLine{ConsoleLineEnd::Line, std::move(*text)};
    return true;
}
