/*
 * Describes the display adapters, processor and memory of a Linux system from the text files under
 * sys, proc and usr/share below a given root. Every file goes through read_small, which turns a
 * failed read into empty text, and the parsers turn empty text into "no value". A missing file
 * therefore never stops the probe: it skips an adapter or leaves a default in its field.
 */
#include "platform/hardware_probe.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace {

// The files read here are small; a bound keeps a strange special file from costing much.
constexpr size_t kProbeFileLimit = 1 << 20;
// pci.ids is a few megabytes.
constexpr size_t kPciIdsLimit = 16 << 20;

std::string_view trim_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A failed read and an empty file look the same to the caller.
std::string read_small(const std::filesystem::path& path, size_t limit = kProbeFileLimit) {
    Result<std::string> text = file_read_prefix(path, limit);
    return text ? std::move(text).value() : std::string();
}

// The whole text must be one number: "0x1002" and a newline in base 16 gives 4098, while "12ab" in
// base 10, an empty text or a value over 64 bits gives nullopt. from_chars itself accepts neither
// leading blanks nor "0x", hence the stripping.
std::optional<uint64_t> parse_number(std::string_view text, int base) {
    text = trim_blanks(text);
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Calls fn for each line of the text (without its "\n") until fn returns true.
template <class Fn>
void each_line_until(std::string_view text, Fn fn) {
    size_t at = 0;
    // A final newline adds no empty line after it, and a last line without one is still passed on.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (fn(text.substr(at, end - at))) return;
        at = end + 1;
    }
}

// "card0", "card12": the adapters; "card0-HDMI-A-1" and the like are their outputs.
bool is_card_name(std::string_view name) {
    // A bare "card" has to be refused here, because all_of is true for an empty range.
    if (!name.starts_with("card") || name.size() == 4) return false;
    return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The vendor's and the device's names from pci.ids: a vendor line is "vvvv  Name", its
// devices follow as "\tdddd  Name".
std::string pci_name(std::string_view ids, uint32_t vendor, uint32_t device) {
    std::string vendor_name;
    std::string device_name;
    bool in_vendor = false;
    each_line_until(ids, [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return false;
        if (line.front() != '\t') {
            // The next unindented line ends the vendor's block. Stopping there keeps the same
            // device number under another vendor from matching.
            if (in_vendor) return true;
            if (line.size() > 6 && parse_number(line.substr(0, 4), 16) == vendor) {
                in_vendor = true;
                vendor_name = std::string(trim_blanks(line.substr(4)));
            }
            return false;
        }
        // Two tabs mark a line that belongs to a device above it, not a device of its own.
        if (!in_vendor || line.size() < 7 || line[1] == '\t') return false;
        if (parse_number(line.substr(1, 4), 16) != device) return false;
        device_name = std::string(trim_blanks(line.substr(5)));
        return true;
    });
    // An unknown device still gets its vendor's name; an unknown vendor gives an empty string.
    return device_name.empty() ? vendor_name : vendor_name + " " + device_name;
}

// "0-3,6,8-11" counts 10 processors.
uint64_t count_cpu_list(std::string_view list) {
    uint64_t count = 0;
    list = trim_blanks(list);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view part = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const size_t dash = part.find('-');
        const auto first = parse_number(part.substr(0, dash), 10);
        const auto last = dash == std::string_view::npos ? first : parse_number(part.substr(dash + 1), 10);
        // "0-3" adds 3 - 0 + 1 = 4, "6" adds 1 and "8-11" adds 4, together 9. A piece that is
        // malformed, reversed or spans more than 65536 numbers adds nothing, and the others still
        // count.
        if (first && last && *last >= *first && *last - *first < 65536) count += *last - *first + 1;
    }
    return count;
}

// The value after "key" and a colon on the first line that starts with it.
std::string_view field_value(std::string_view text, std::string_view key) {
    std::string_view value;
    each_line_until(text, [&](std::string_view line) {
        const size_t colon = line.find(':');
        // The trimmed text before the colon must equal the key, so "model" does not match "model
        // name". The result is a view into text, which must outlive it.
        if (colon == std::string_view::npos || trim_blanks(line.substr(0, colon)) != key) return false;
        value = trim_blanks(line.substr(colon + 1));
        return true;
    });
    return value;
}

}  // namespace

ProbedHardware hardware_probe_tree(const std::filesystem::path& root) {
    ProbedHardware out;
    const std::filesystem::path drm = root / "sys" / "class" / "drm";
    std::vector<std::filesystem::path> cards;
    for (const std::filesystem::path& entry : fs_list_entries(drm)) {
        if (is_card_name(path_to_utf8(entry.filename()))) cards.push_back(entry);
    }
    // Enumeration order is card0, card1, ..., card10, not the order of the names' text.
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        const std::string x = path_to_utf8(a.filename()), y = path_to_utf8(b.filename());
        // The names differ only in their digits, so a shorter one has the smaller number: card9
        // comes before card10.
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    std::optional<std::string> ids;
    for (const std::filesystem::path& card : cards) {
        const std::filesystem::path device = card / "device";
        const std::optional<uint64_t> vendor = parse_number(read_small(device / "vendor"), 16);
        // A card without a readable vendor number is left out of the result.
        if (!vendor) continue;
        const uint64_t device_id = parse_number(read_small(device / "device"), 16).value_or(0);
        // The list is loaded once, for the first card that needs it. The optional tells "not
        // looked yet" from "found nothing", so a missing list is not looked for again at each
        // card.
        if (!ids) {
            ids = read_small(root / "usr" / "share" / "hwdata" / "pci.ids", kPciIdsLimit);
            if (ids->empty()) ids = read_small(root / "usr" / "share" / "misc" / "pci.ids", kPciIdsLimit);
        }
        ProbedAdapter adapter;
        adapter.vendor = static_cast<uint32_t>(*vendor);
        adapter.name = pci_name(*ids, adapter.vendor, static_cast<uint32_t>(device_id));
        if (adapter.name.empty()) {
            char hex[16];
            // Writes the low 16 bits as four hex digits, highest first: 0x1af4 becomes "1af4".
            // With the colon that makes 9 characters without a terminator, so the length is passed
            // below.
            const auto four = [&](uint64_t v, char* at) {
                static constexpr char kDigits[] = "0123456789abcdef";
                for (int i = 3; i >= 0; --i) at[3 - i] = kDigits[(v >> (i * 4)) & 0xF];
            };
            four(*vendor, hex);
            hex[4] = ':';
            four(device_id, hex + 5);
            adapter.name = "PCI-apparaat " + std::string(hex, 9);
        }
        adapter.vram = parse_number(read_small(device / "mem_info_vram_total"), 10).value_or(0);
        out.adapters.push_back(std::move(adapter));
    }
    // Kept in a local because field_value returns a view into it; the same holds for meminfo.
    const std::string cpuinfo = read_small(root / "proc" / "cpuinfo");
    out.cpu = std::string(field_value(cpuinfo, "model name"));
    out.cores = count_cpu_list(read_small(root / "sys" / "devices" / "system" / "cpu" / "online"));
    const std::string meminfo = read_small(root / "proc" / "meminfo");
    std::string_view total = field_value(meminfo, "MemTotal");
    if (total.ends_with("kB")) total.remove_suffix(2);
    // "16384 kB" has lost its unit and becomes 16384 * 1024 = 16777216 bytes. Below 2^53 the
    // product stays under 2^63 and cannot overflow.
    if (const auto kib = parse_number(total, 10); kib && *kib < (uint64_t{1} << 53)) out.ram = *kib * 1024;
    // A processor list that is missing or unreadable counts as 4 processors, so cores is never 0.
    if (out.cores == 0) out.cores = 4;
    return out;
}
