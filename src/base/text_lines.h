// Text files and built-in tables are read line by line in many places: one splitter, so
// they all agree on what a line is. Lines end at LF; a CR before it (a file saved on
// Windows) is not part of the line; text after the last LF is a line of its own, and a
// final LF adds no empty line.
#pragma once

#include <string_view>

template <typename Visit>
void for_each_text_line(std::string_view text, Visit&& visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        visit(line);
    }
}
