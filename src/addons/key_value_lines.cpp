#include "addons/key_value_lines.h"

#include "base/terminal_text.h"
#include "base/text_lines.h"

std::vector<KeyValueLine> key_value_lines(std::string_view text) {
    std::vector<KeyValueLine> lines;
    for_each_text_line(text, [&](std::string_view line) {
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        lines.emplace_back(trim_white_space(line.substr(0, equals)), trim_white_space(line.substr(equals + 1)));
    });
    return lines;
}
