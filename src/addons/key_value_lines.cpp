#include "addons/key_value_lines.h"

#include "base/terminal_text.h"

std::vector<KeyValueLine> key_value_lines(std::string_view text) {
    std::vector<KeyValueLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        lines.emplace_back(trim_white_space(line.substr(0, equals)), trim_white_space(line.substr(equals + 1)));
    }
    return lines;
}
