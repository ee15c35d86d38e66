#include "ui/truetype_face.h"

#include <algorithm>

namespace {

// Bounds for hostile files. A real face maps far fewer code points than Unicode has
// assigned and its glyphs use a handful of components; beyond these a file costs time
// or memory without being usable.
constexpr uint64_t kMaxCmapVisits = 1u << 18;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr int kMaxDepth = 8;
constexpr int kComponentBudget = 512;

bool inside(std::span<const uint8_t> b, uint64_t offset, uint64_t count) {
    return offset <= b.size() && count <= b.size() - offset;
}

std::optional<uint16_t> u16_at(std::span<const uint8_t> b, uint64_t offset) {
    if (!inside(b, offset, 2)) return std::nullopt;
    return uint16_t(b[offset] << 8 | b[offset + 1]);
}

std::optional<int16_t> i16_at(std::span<const uint8_t> b, uint64_t offset) {
    auto v = u16_at(b, offset);
    if (!v) return std::nullopt;
    return int16_t(*v);
}

struct CmapChoice {
    int rank = 0;
    uint64_t subtable = 0;
    uint16_t format = 0;
};

// The bytes of a table; empty when the face lacks it (the directory only holds tables
// that lie inside the file).
std::span<const uint8_t> table_bytes(const TtfFace& face, uint32_t tag) {
    auto it = face.tables.find(tag);
    if (it == face.tables.end()) return {};
    return std::span<const uint8_t>(face.font_data).subspan(it->second.offset, it->second.length);
}

int cmap_rank(uint16_t platform, uint16_t encoding, uint16_t format) {
    if (platform == 0) {
        if (format == 4) return 2;
        if (format == 12 && (encoding == 4 || encoding == 6)) return 3;
        return 0;
    }
    if (platform == 3) {
        if (encoding == 0 && format == 4) return 1;
        if (encoding == 1 && format == 4) return 2;
        if (encoding == 10 && format == 12) return 3;
    }
    return 0;
}

// The group's code point range, cut where the walk of one group ends and where Unicode
// does (code points past it are never asked for); start > end for nothing.
std::pair<uint32_t, uint32_t> format12_range(std::span<const uint8_t> b, uint64_t at) {
    uint32_t start = *ttf_read_u32(b, at);
    uint32_t end = *ttf_read_u32(b, at + 4);
    end = std::min(end, uint32_t(start + 0x10000u));
    return {start, std::min(end, kMaxCodePoint)};
}

// The whole table is measured before anything is entered, so a hostile one is refused
// for the price of reading its groups.
std::optional<TtfCmap> parse_format12(std::span<const uint8_t> b, uint64_t sub) {
    auto groups = ttf_read_u32(b, sub + 12);
    if (!groups) return std::nullopt;
    uint32_t count = std::min<uint32_t>(*groups, 100000);
    if (!inside(b, sub + 16, 12ull * count)) return std::nullopt;
    uint64_t visits = 0;
    for (uint32_t g = 0; g < count; ++g) {
        auto [start, end] = format12_range(b, sub + 16 + 12ull * g);
        if (start <= end) visits += uint64_t(end) - start + 1;
    }
    if (visits > kMaxCmapVisits) return std::nullopt;
    TtfCmap map;
    map.reserve(visits);
    for (uint32_t g = 0; g < count; ++g) {
        uint64_t at = sub + 16 + 12ull * g;
        auto [start, end] = format12_range(b, at);
        uint16_t glyph = *u16_at(b, at + 10);
        if (start > end) continue;
        for (uint32_t c = start;; ++c) {
            map[c] = uint16_t(glyph + (c - start));
            if (c == end) break;
        }
    }
    return map;
}

std::optional<TtfCmap> parse_format4(std::span<const uint8_t> b, uint64_t sub) {
    auto seg_x2 = u16_at(b, sub + 6);
    if (!seg_x2) return std::nullopt;
    uint32_t segs = *seg_x2 / 2;
    uint64_t l = *seg_x2 & ~1u;
    // Measured first, as format 12 is.
    if (!inside(b, sub + 16 + 3 * l, l)) return std::nullopt;
    uint64_t visits = 0;
    for (uint32_t i = 0; i < segs; ++i) {
        uint16_t end = *u16_at(b, sub + 14 + 2ull * i), start = *u16_at(b, sub + 16 + l + 2ull * i);
        if (start != 0xFFFF && start <= end) visits += uint64_t(end) - start + 1;
    }
    if (visits > kMaxCmapVisits) return std::nullopt;
    TtfCmap map;
    for (uint32_t i = 0; i < segs; ++i) {
        auto end = u16_at(b, sub + 14 + 2ull * i);
        auto start = u16_at(b, sub + 16 + l + 2ull * i);
        auto delta = u16_at(b, sub + 16 + 2 * l + 2ull * i);
        uint64_t range_at = sub + 16 + 3 * l + 2ull * i;
        auto range = u16_at(b, range_at);
        if (*start == 0xFFFF || *start > *end) continue;
        for (uint32_t c = *start; c <= *end; ++c) {
            uint16_t glyph;
            if (*range == 0) {
                glyph = uint16_t(c + *delta);
            } else {
                auto v = u16_at(b, range_at + *range + 2ull * (c - *start));
                if (!v) return std::nullopt;
                if (*v == 0) continue;
                glyph = uint16_t(*v + *delta);
            }
            if (glyph != 0) map[c] = glyph;
        }
    }
    return map;
}

const TtfTable* table(const TtfFace& face, uint32_t tag) {
    auto it = face.tables.find(tag);
    return it == face.tables.end() ? nullptr : &it->second;
}

// Emptied contours with their memory, from ttf_recycle_contours; a few glyphs' worth.
constexpr size_t kMaxSpareContours = 64;
thread_local std::vector<TtfContour> t_spare_contours;

TtfContour contour_of_size(size_t points) {
    TtfContour contour;
    if (!t_spare_contours.empty()) {
        contour = std::move(t_spare_contours.back());
        t_spare_contours.pop_back();
    }
    contour.resize(points);
    return contour;
}

struct OutlineWalk {
    const TtfFace& face;
    std::vector<TtfContour>& out;
    int components_left = kComponentBudget;
    uint64_t points = 0;
};

// `b` holds the glyph's own bytes, from its numberOfContours on.
bool simple_glyph(OutlineWalk& w, std::span<const uint8_t> b, int16_t contours, const TtfTransform& m) {
    const uint64_t at = 0;
    // Scratch lists kept for the next glyph; a simple glyph never nests.
    thread_local std::vector<uint16_t> ends;
    thread_local std::vector<uint8_t> flags;
    ends.resize(static_cast<size_t>(contours));
    for (int i = 0; i < contours; ++i) {
        auto e = u16_at(b, at + 10 + 2ull * i);
        if (!e) return false;
        // End points that go down and up again would hand out the same points once
        // per contour: a kilobyte glyph could ask for millions of them.
        if (i > 0 && *e <= ends[i - 1]) return false;
        ends[i] = *e;
    }
    uint32_t count = contours == 0 ? 0 : uint32_t(ends.back()) + 1;
    w.points += count;
    if (w.points > kTtfMaxOutlinePoints) return false;
    uint64_t pos = at + 10 + 2ull * contours;
    auto instructions = u16_at(b, pos);
    if (!instructions) return false;
    pos += 2 + *instructions;
    // Filled through a plain pointer: the list is thread-local, and each push onto it
    // looked it up again.
    flags.resize(count);
    uint8_t* flag_out = flags.data();
    uint32_t have = 0;
    while (have < count) {
        if (!inside(b, pos, 1)) return false;
        uint8_t flag = b[pos++];
        flag_out[have++] = flag;
        if (flag & 0x08) {
            if (!inside(b, pos, 1)) return false;
            // A repeat past the point count carries flags nobody uses; they are dropped
            // here so that their coordinates cannot overflow the running sum.
            uint32_t repeat = b[pos++];
            while (repeat-- > 0 && have < count) flag_out[have++] = flag;
        }
    }
    thread_local std::vector<float> xs, ys;
    if (!ttf_read_coordinates(b, pos, flags, 0x02, 0x10, xs)) return false;
    if (!ttf_read_coordinates(b, pos, flags, 0x04, 0x20, ys)) return false;
    uint32_t first = 0;
    w.out.reserve(w.out.size() + ends.size());
    for (uint16_t e : ends) {
        TtfContour contour = contour_of_size(e + 1u - first);
        for (uint32_t p = first; p <= e; ++p) {
            float x = xs[p], y = ys[p];
            contour[p - first] = {x * m.r0 + y * m.s0 + m.t0, x * m.r1 + y * m.s1 + m.t1, (flags[p] & 1) != 0};
        }
        if (!contour.empty()) w.out.push_back(std::move(contour));
        first = uint32_t(e) + 1;
    }
    return true;
}

bool glyph_outline(OutlineWalk& w, uint16_t glyph, int depth, const TtfTransform& m);

bool composite_glyph(OutlineWalk& w, std::span<const uint8_t> b, int depth, const TtfTransform& m) {
    // Deeper nesting than any real face uses: drawing what was met on the way down
    // would show its parts (an accent) once per level.
    if (depth >= kMaxDepth) return false;
    uint64_t pos = 10;
    if (!inside(b, pos, 1)) return false;
    for (;;) {
        // The budget covers the whole top-level glyph: a glyph that names itself k
        // times would otherwise cost k to the power of the depth limit.
        if (--w.components_left < 0) return false;
        auto flags16 = u16_at(b, pos);
        auto index = u16_at(b, pos + 2);
        if (!flags16 || !index) return false;
        uint8_t flags = uint8_t(*flags16);
        pos += 4;
        float dx, dy;
        if (flags & 0x01) {
            auto a1 = i16_at(b, pos), a2 = i16_at(b, pos + 2);
            if (!a1 || !a2) return false;
            dx = *a1, dy = *a2;
            pos += 4;
        } else {
            if (!inside(b, pos, 2)) return false;
            dx = int8_t(b[pos]), dy = int8_t(b[pos + 1]);
            pos += 2;
        }
        if (!(flags & 0x02)) dx = dy = 0;
        float a = 1, bb = 0, c = 0, d = 1;
        auto f2dot14 = [&](uint64_t p, float& v) {
            auto raw = i16_at(b, p);
            if (raw) v = float(*raw) / 16384.0f;
            return raw.has_value();
        };
        if (flags & 0x08) {
            if (!f2dot14(pos, a)) return false;
            d = a;
            pos += 2;
        } else if (flags & 0x40) {
            if (!f2dot14(pos, a) || !f2dot14(pos + 2, d)) return false;
            pos += 4;
        } else if (flags & 0x80) {
            if (!f2dot14(pos, a) || !f2dot14(pos + 2, bb) || !f2dot14(pos + 4, c) || !f2dot14(pos + 6, d))
                return false;
            pos += 8;
        }
        TtfTransform n;
        n.r0 = a * m.r0 + bb * m.s0;
        n.r1 = a * m.r1 + bb * m.s1;
        n.s0 = c * m.r0 + d * m.s0;
        n.s1 = c * m.r1 + d * m.s1;
        n.t0 = dx * m.r0 + dy * m.s0 + m.t0;
        n.t1 = dx * m.r1 + dy * m.s1 + m.t1;
        if (!glyph_outline(w, *index, depth + 1, n)) return false;
        if (!(flags & 0x20)) return true;
        if (!inside(b, pos, 1)) return false;
    }
}

// Every read stays inside the glyph's own bytes: its "loca" range, cut at the end of
// "glyf". A range pointing past "glyf" would read the next table as contours.
bool glyph_outline(OutlineWalk& w, uint16_t glyph, int depth, const TtfTransform& m) {
    const TtfFace& face = w.face;
    if (glyph >= face.num_glyphs) return true;
    const std::span<const uint8_t> file(face.font_data);
    std::span<const uint8_t> loca = file.subspan(face.loca.offset, face.loca.length);
    std::span<const uint8_t> glyf = file.subspan(face.glyf.offset, face.glyf.length);
    uint64_t start, end;
    if (face.long_loca) {
        auto s = ttf_read_u32(loca, 4ull * glyph), e = ttf_read_u32(loca, 4ull * glyph + 4);
        if (!s || !e) return true;
        start = *s, end = *e;
    } else {
        auto s = u16_at(loca, 2ull * glyph), e = u16_at(loca, 2ull * glyph + 2);
        if (!s || !e) return true;
        start = 2ull * *s, end = 2ull * *e;
    }
    if (end <= start) return true;
    if (start >= glyf.size()) return false;
    std::span<const uint8_t> b = glyf.subspan(start, std::min<uint64_t>(end, glyf.size()) - start);
    auto contours = i16_at(b, 0);
    if (!contours) return false;
    if (*contours < 0) return composite_glyph(w, b, depth, m);
    return simple_glyph(w, b, *contours, m);
}

}  // namespace

std::optional<uint32_t> ttf_read_u32(std::span<const uint8_t> b, uint64_t offset) {
    if (!inside(b, offset, 4)) return std::nullopt;
    return uint32_t(b[offset]) << 24 | uint32_t(b[offset + 1]) << 16 | uint32_t(b[offset + 2]) << 8 |
           uint32_t(b[offset + 3]);
}

std::optional<TtfCmap> ttf_parse_cmap(const TtfFace& face) {
    std::span<const uint8_t> b = face.font_data;
    const TtfTable* cmap = table(face, ttf_tag("cmap"));
    if (!cmap) return std::nullopt;
    auto count = u16_at(b, cmap->offset + 2);
    if (!count || *count == 0) return std::nullopt;
    std::vector<CmapChoice> choices;
    for (uint32_t k = 0; k < *count; ++k) {
        uint64_t rec = cmap->offset + 4 + 8ull * k;
        auto platform = u16_at(b, rec), encoding = u16_at(b, rec + 2);
        auto offset = ttf_read_u32(b, rec + 4);
        if (!platform || !encoding || !offset) return std::nullopt;
        uint64_t sub = cmap->offset + *offset;
        auto format = u16_at(b, sub);
        if (!format) return std::nullopt;
        int rank = cmap_rank(*platform, *encoding, *format);
        if (rank > 0) choices.push_back({rank, sub, *format});
    }
    // Best rank first, the directory's order among equals. A subtable that cannot be
    // used gives way to the next: faces carry a BMP map beside the full one.
    std::stable_sort(choices.begin(), choices.end(), [](const CmapChoice& a, const CmapChoice& c) { return a.rank > c.rank; });
    for (const CmapChoice& choice : choices) {
        auto map = choice.format == 12 ? parse_format12(b, choice.subtable) : parse_format4(b, choice.subtable);
        if (map) return map;
    }
    return std::nullopt;
}

bool ttf_check_tables(const TtfFace& face) {
    return table(face, ttf_tag("glyf")) && table(face, ttf_tag("loca")) && table(face, ttf_tag("hmtx"));
}

std::optional<TtfFace> ttf_parse_face(std::vector<uint8_t> bytes) {
    TtfFace face;
    face.font_data = std::move(bytes);
    std::span<const uint8_t> b = face.font_data;
    if (b.size() < 6) return std::nullopt;
    uint16_t tables = *u16_at(b, 4);
    for (uint32_t i = 0; i < tables; ++i) {
        uint64_t rec = 12 + 16ull * i;
        if (!inside(b, rec, 16)) return std::nullopt;
        uint32_t tag = *ttf_read_u32(b, rec);
        uint64_t offset = *ttf_read_u32(b, rec + 8);
        uint64_t length = *ttf_read_u32(b, rec + 12);
        if (offset + length > b.size()) continue;
        face.tables[tag] = {offset, length};
    }
    const TtfTable* head = table(face, ttf_tag("head"));
    const TtfTable* hhea = table(face, ttf_tag("hhea"));
    const TtfTable* maxp = table(face, ttf_tag("maxp"));
    if (face.tables.empty() || !head || !hhea || !maxp) return std::nullopt;
    auto upem = u16_at(b, head->offset + 18);
    auto loca_format = i16_at(b, head->offset + 50);
    auto ascender = i16_at(b, hhea->offset + 4);
    auto descender = i16_at(b, hhea->offset + 6);
    auto h_metrics = u16_at(b, hhea->offset + 34);
    auto glyphs = u16_at(b, maxp->offset + 4);
    if (!upem || !loca_format || !ascender || !descender || !h_metrics || !glyphs) return std::nullopt;
    // Every pixel size is divided by this; a face without it cannot be scaled.
    if (*upem == 0) return std::nullopt;
    face.units_per_em = float(*upem);
    // Any other offset format would read every glyph from the wrong bytes.
    if (*loca_format != 0 && *loca_format != 1) return std::nullopt;
    face.long_loca = *loca_format == 1;
    face.ascender = *ascender;
    face.descender = *descender;
    face.num_h_metrics = *h_metrics;
    face.num_glyphs = *glyphs;
    auto cmap = ttf_parse_cmap(face);
    if (!cmap) return std::nullopt;
    face.cmap = std::move(*cmap);
    if (!ttf_check_tables(face)) return std::nullopt;
    face.loca = *table(face, ttf_tag("loca"));
    face.glyf = *table(face, ttf_tag("glyf"));
    return face;
}

bool ttf_glyph_outline(const TtfFace& face, uint16_t glyph, int depth, std::vector<TtfContour>& out,
                       const TtfTransform& transform) {
    OutlineWalk walk{face, out};
    return glyph_outline(walk, glyph, depth, transform);
}

void ttf_recycle_contours(std::vector<TtfContour>& contours) {
    for (TtfContour& c : contours) {
        if (t_spare_contours.size() == kMaxSpareContours) break;
        c.clear();
        t_spare_contours.push_back(std::move(c));
    }
    contours.clear();
}

bool ttf_read_coordinates(std::span<const uint8_t> b, uint64_t& pos, std::span<const uint8_t> flags, uint8_t short_bit,
                          uint8_t same_bit, std::vector<float>& values) {
    values.resize(flags.size());
    float* out = values.data();
    int32_t sum = 0;
    for (uint8_t flag : flags) {
        if (flag & short_bit) {
            if (!inside(b, pos, 1)) return false;
            int32_t v = b[pos++];
            sum += (flag & same_bit) ? v : -v;
        } else if (!(flag & same_bit)) {
            auto v = i16_at(b, pos);
            if (!v) return false;
            pos += 2;
            sum += *v;
        }
        *out++ = float(sum);
    }
    return true;
}

std::optional<uint16_t> ttf_advance_width(const TtfFace& face, uint16_t glyph) {
    if (!table(face, ttf_tag("hmtx"))) return std::nullopt;
    // Without long metrics the table holds no advance at all; its first bytes are
    // side bearings.
    if (face.num_h_metrics == 0) return 0;
    uint32_t index = std::min<uint32_t>(glyph, face.num_h_metrics - 1u);
    return u16_at(table_bytes(face, ttf_tag("hmtx")), 4ull * index);
}
