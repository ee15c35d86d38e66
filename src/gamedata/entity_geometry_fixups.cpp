#include "gamedata/entity_geometry_fixups.h"

#include <array>
#include <charconv>
#include <algorithm>

namespace {

// Only values our layers are known to be drawn with belong here: a guess would make a
// converted layer look deliberate where it is merely approximate.
constexpr std::array<LayerFixup, 3> kLayerFixups{{
    // The allay's body hangs from an inner root half a unit lower than its geometry
    // places it.
    {"allay#main", "root/root", FixupField::Pivot, 1, 23.5},
    // The riptide swirl: its two rings at their own sizes. No published geometry holds
    // this layer yet, so these wait for one.
    {"spin_attack#main", "box0", FixupField::Scale, kFixupAllAxes, 0.75},
    {"spin_attack#main", "box1", FixupField::Scale, kFixupAllAxes, 1.5},
}};

// First field of each group on a "p" line: "p", depth, name, pivot x y z, rotation
// x y z, scale x y z.
constexpr size_t kPartFieldCount = 12;
size_t fixup_first_field(FixupField field) {
    switch (field) {
    case FixupField::Pivot: return 3;
    case FixupField::Rotation: return 6;
    case FixupField::Scale: return 9;
    }
    return 3;
}

std::vector<std::string> fixup_split(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        const size_t blank = line.find(' ');
        fields.emplace_back(line.substr(0, blank));
        if (blank == std::string_view::npos) return fields;
        line.remove_prefix(blank + 1);
    }
}

std::string fixup_number(double value) {
    float f = static_cast<float>(value);
    if (f == 0) f = 0;  // no "-0"
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, f);
    return std::string(buffer, error == std::errc{} ? end : buffer);
}

// Whether the part path names the last parts of the chain (the root's name first).
bool fixup_path_matches(std::string_view path, const std::vector<std::string>& chain) {
    size_t at = chain.size();
    while (!path.empty()) {
        const size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (at == 0 || chain[at - 1] != name) return false;
        --at;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
    }
    return at < chain.size();
}

size_t fixup_depth(std::string_view field) {
    size_t depth = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), depth);
    return error == std::errc{} && end == field.data() + field.size() ? depth : 0;
}

}  // namespace

std::span<const LayerFixup> layer_fixups_builtin() { return kLayerFixups; }

FixedModelText layer_fixups_apply(std::string_view text, std::span<const LayerFixup> fixups) {
    FixedModelText out;
    out.text.reserve(text.size());
    std::vector<bool> layer_seen(fixups.size()), applied(fixups.size());
    std::string_view layer;
    std::vector<std::string> chain;  // part names from the root down to the last part
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const bool last = end == std::string_view::npos;
        text.remove_prefix(last ? text.size() : end + 1);

        std::string written(line);
        if (line.starts_with("m ")) {
            const size_t blank = line.find(' ', 2);
            layer = line.substr(2, blank == std::string_view::npos ? line.npos : blank - 2);
            chain.clear();
            for (size_t i = 0; i < fixups.size(); ++i)
                if (fixups[i].layer == layer) layer_seen[i] = true;
        } else if (line.starts_with("p ")) {
            std::vector<std::string> fields = fixup_split(line);
            if (fields.size() >= kPartFieldCount) {
                chain.resize(std::min(fixup_depth(fields[1]), chain.size()));
                chain.push_back(fields[2]);
                bool changed = false;
                for (size_t i = 0; i < fixups.size(); ++i) {
                    const LayerFixup& fix = fixups[i];
                    if (fix.layer != layer || !fixup_path_matches(fix.part, chain)) continue;
                    const size_t first = fixup_first_field(fix.field);
                    for (int axis = 0; axis < 3; ++axis)
                        if (fix.axis == kFixupAllAxes || fix.axis == axis)
                            fields[first + size_t(axis)] = fixup_number(fix.value);
                    applied[i] = changed = true;
                }
                if (changed) {
                    written = fields[0];
                    for (size_t f = 1; f < fields.size(); ++f) written += ' ' + fields[f];
                }
            }
        }
        out.text += written;
        if (!last) out.text += '\n';
    }
    for (size_t i = 0; i < fixups.size(); ++i)
        if (layer_seen[i] && !applied[i]) out.missed.push_back(&fixups[i]);
    return out;
}
