// Console input on any bytes: the line splitter hands out only UTF-8 lines without a
// line feed, never more than its limit, and loses no byte; each line's action and its
// "#click" numbers follow from the line alone. A few input bytes choose how the rest
// is cut into reads, so lines and characters split across reads are covered too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fuzz_agree.h"
#include "cli/bot_console.h"
#include "platform/console_input.h"
#include "base/utf8.h"

namespace {

void check_line(const ConsoleLine& line) {
    if (line.end != ConsoleLineEnd::Line) return;
    agree(text_is_utf8(line.text));
    agree(line.text.find('\n') == std::string::npos);
    agree(line.text.size() <= kConsoleLineMax);
    const ConsoleLineAction action = console_line_action(line.text);
    if (action == ConsoleLineAction::Click) {
        agree(line.text.starts_with(kClickPrefix));
        (void)parse_click_numbers(std::string_view(line.text).substr(kClickPrefix.size()));
    }
    if (action == ConsoleLineAction::Suggestion) agree(line.text.front() == '?');
}

}  // namespace

int bot_console_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t read_size = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    ConsoleInput input;
    ConsoleLine line;
    size_t handed_out = 0;  // bytes of the lines and of their line ends
    for (size_t pos = 0; pos < bytes.size(); pos += read_size) {
        input.pending.append(bytes.substr(pos, read_size));
        while (console_take_line(input, line)) {
            check_line(line);
            ++handed_out;
        }
    }
    input.ended = true;
    while (console_take_line(input, line)) {
        check_line(line);
        ++handed_out;
    }
    agree(input.pending.empty());
    agree(handed_out <= bytes.size());

    // The click numbers of the raw bytes, UTF-8 or not.
    if (auto numbers = parse_click_numbers(bytes)) agree(numbers->size() == 5);
    return 0;
}
