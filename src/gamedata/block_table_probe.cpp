/*
 * Counts the data lines of "blocks.txt" and opens the jar that "client-jar.txt" names, without
 * building anything. The checks run in a fixed order and the first to fail gives the message, so a
 * bad list is reported before a bad jar.
 */
#include "gamedata/block_table_probe.h"

#include <string_view>

#include "foundation/zip.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A data line as the block-list reader takes it: a decimal id (an optional '+')
// before the first tab.
bool is_data_line(std::string_view line) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    std::string_view id = line.substr(0, tab);
    if (id.starts_with('+')) id.remove_prefix(1);
    // The largest id, 4294967295, has ten digits. Ten digits cannot overflow the 64-bit sum, so
    // the range test at the end is enough. Eleven digits are refused even with leading zeros.
    if (id.empty() || id.size() > 10) return false;
    uint64_t value = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= 0xFFFFFFFFu;
}

}  // namespace

Result<std::string> block_table_probe(const fs::path& data) {
    const fs::path blocks_path = data / "blocks.txt";
    auto text = file_read_all(blocks_path);
    if (!text) return other_error(path_to_utf8(blocks_path) + " ontbreekt");
    size_t lines = 0;
    std::string_view rest = *text;
    // The first line is taken as a heading and not counted, even if it looks like data.
    bool header = true;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        // Without a line break, find gives npos and substr takes the rest, so an unfinished last
        // line still counts.
        std::string_view line = rest.substr(0, end);
        if (!header && is_data_line(line)) ++lines;
        header = false;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (lines == 0) return other_error(path_to_utf8(blocks_path) + " is leeg");
    auto jar_text = file_read_all(data / "client-jar.txt");
    if (!jar_text) return other_error("client-jar.txt ontbreekt");
    const std::string jar(trim(*jar_text));
    auto archive = zip_open(jar);
    if (!archive) return other_error("kan " + jar + " niet openen: " + archive.error().message);
    return std::to_string(lines) + " blok-toestanden";
}
