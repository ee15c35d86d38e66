// TrueType font files as the interface's text reads them: the table directory, the
// few metrics the text code needs, the character map and glyph outlines. Every read
// is tested against the file length (glyphs and metrics against their own table)
// first, since the files come from the system and may be damaged or hostile. Hinting, kerning and checksums are not looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

struct TtfTable {
    uint64_t offset = 0;
    uint64_t length = 0;
};

using TtfCmap = std::unordered_map<uint32_t, uint16_t>;

struct TtfFace {
    std::vector<uint8_t> font_data;
    // Key: the tag's 4 raw bytes, big-endian.
    std::unordered_map<uint32_t, TtfTable> tables;
    // The two tables every glyph reads, kept out of the map (empty when missing).
    TtfTable loca;
    TtfTable glyf;
    TtfCmap cmap;
    float units_per_em = 0;
    float ascender = 0;
    float descender = 0;
    uint16_t num_glyphs = 0;
    uint16_t num_h_metrics = 0;
    bool long_loca = false;
};

struct TtfPoint {
    float x = 0;
    float y = 0;
    bool on_curve = false;
};
using TtfContour = std::vector<TtfPoint>;

// Font-unit (x, y) becomes (x·r0 + y·s0 + t0, x·r1 + y·s1 + t1).
struct TtfTransform {
    float r0 = 1, r1 = 0;
    float s0 = 0, s1 = 1;
    float t0 = 0, t1 = 0;
};

constexpr uint32_t ttf_tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

std::optional<uint32_t> ttf_read_u32(std::span<const uint8_t> bytes, uint64_t offset);

// Nothing for a file that is not a usable TrueType face (see the .cpp for the rules).
std::optional<TtfFace> ttf_parse_face(std::vector<uint8_t> bytes);
std::optional<TtfCmap> ttf_parse_cmap(const TtfFace& face);
bool ttf_check_tables(const TtfFace& face);

// Points one top-level glyph may hand out, its components' included.
inline constexpr uint64_t kTtfMaxOutlinePoints = 1u << 18;

// Appends the glyph's contours; false when the glyph data is damaged (the caller
// treats the glyph as missing). An index past the glyph count or an empty glyph is no
// damage: true without contours. Reads stay inside the glyph's own "glyf" bytes.
bool ttf_glyph_outline(const TtfFace& face, uint16_t glyph, int depth, std::vector<TtfContour>& out,
                       const TtfTransform& transform);

// Empties `contours`, keeping their memory for the contours of the next glyphs this
// thread outlines: glyphs are drawn one after another, and each contour was otherwise
// a fresh allocation.
void ttf_recycle_contours(std::vector<TtfContour>& contours);

// One axis of a simple glyph's coordinates into `values`, one value per flag; pos moves
// past them. False when the bytes end first.
bool ttf_read_coordinates(std::span<const uint8_t> bytes, uint64_t& pos, std::span<const uint8_t> flags,
                          uint8_t short_bit, uint8_t same_bit, std::vector<float>& values);

// The glyph's advance width in font units: 0 for a face without long metrics, nothing
// when its bytes are not in "hmtx".
std::optional<uint16_t> ttf_advance_width(const TtfFace& face, uint16_t glyph);
