/*
 * Parses a text table of shapes and of the shape pair belonging to each state, and holds the
 * compiled-in copy of that table. block_shapes_parse reads through LineReader in a fixed order: a
 * shape count, that many shapes, a state count, that many states. Position is identity in both
 * lists, so lines cannot be reordered without changing ids. A bad count or state line fails the
 * whole parse, while a bad number or box inside a shape is tolerated.
 */
#include "gamedata/block_shapes.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "base/decimal_text.h"

namespace {

const char kBuiltinShapes[] =
#include "data/block_shapes.inc"
    ;

// Lines with the comment lines left out; a CR before the LF is removed.
struct LineReader {
    std::string_view text;

    std::optional<std::string_view> next() {
        while (!text.empty()) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.ends_with('\r')) line.remove_suffix(1);
            // Only lines starting with '#' are passed over. An empty line is returned and counts
            // as a record.
            if (!line.starts_with('#')) return line;
        }
        return std::nullopt;
    }
};

std::optional<uint64_t> read_count(std::optional<std::string_view> line, std::string_view word) {
    // The word includes its trailing blank, so "shapes 12" leaves "12" to be read.
    if (!line || line->size() < word.size() || !line->starts_with(word)) return std::nullopt;
    return decimal_unsigned(ascii_trim(line->substr(word.size())), UINT32_MAX);
}

float read_sixteenths(std::string_view text) {
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over after the number makes it 0, so "8x" does not count as 8.
    if (error != std::errc() || end != text.data() + text.size()) value = 0;
    // Sixteenths of a block to block units: 8 becomes 0.5 and 24 becomes 1.5.
    return value * 0.0625f;
}

Shape read_shape(std::string_view line) {
    Shape shape;
    if (line == "-") return shape;
    while (true) {
        const size_t end = line.find(';');
        std::string_view box_text = line.substr(0, end);
        float numbers[6];
        size_t count = 0;
        while (true) {
            const size_t comma = box_text.find(',');
            // Counting goes on past six while storing stops, so a box with too many numbers stays
            // inside the array and is then dropped like one with too few. "0,0,0,16,8,16" gives a
            // slab from 0 to 0.5 in height.
            if (count < 6) numbers[count] = read_sixteenths(box_text.substr(0, comma));
            ++count;
            if (comma == std::string_view::npos) break;
            box_text.remove_prefix(comma + 1);
        }
        if (count == 6) shape.push_back({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]});
        if (end == std::string_view::npos) break;
        line.remove_prefix(end + 1);
    }
    return shape;
}

}  // namespace

std::optional<BlockShapes> block_shapes_parse(std::string_view text) {
    LineReader lines{text};
    std::optional<uint64_t> shape_count = read_count(lines.next(), "shapes ");
    if (!shape_count) return std::nullopt;
    BlockShapes table;
    for (uint64_t i = 0; i < *shape_count; ++i) {
        std::optional<std::string_view> line = lines.next();
        if (!line) return std::nullopt;
        // Each line adds exactly one shape, even an empty one, which keeps later shape ids in
        // step.
        table.shapes.push_back(read_shape(*line));
    }
    std::optional<uint64_t> state_count = read_count(lines.next(), "states ");
    if (!state_count) return std::nullopt;
    for (uint64_t i = 0; i < *state_count; ++i) {
        std::optional<std::string_view> line = lines.next();
        if (!line) return std::nullopt;
        const size_t blank = line->find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        std::string_view rest = line->substr(blank + 1);
        std::optional<uint64_t> collision = decimal_unsigned(line->substr(0, blank), UINT16_MAX);
        // Reads up to the next blank, so further fields on the line are ignored.
        std::optional<uint64_t> outline = decimal_unsigned(rest.substr(0, rest.find(' ')), UINT16_MAX);
        if (!collision || !outline) return std::nullopt;
        table.states.emplace_back(static_cast<uint16_t>(*collision), static_cast<uint16_t>(*outline));
    }
    return table;
}

// The size is that of the array less its closing NUL.
std::string_view block_shapes_builtin_text() { return {kBuiltinShapes, sizeof kBuiltinShapes - 1}; }

const std::optional<BlockShapes>& block_shapes_init() {
    // A function-local static is the once-only cell: a second thread waits for the
    // first one's parse.
    static const std::optional<BlockShapes> table = block_shapes_parse(block_shapes_builtin_text());
    return table;
}
