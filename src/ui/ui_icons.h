// The interface's vector icons, addressed by private-use code points: U+F000 … U+F017
// and a pointer triangle in 64 directions at U+F100 … U+F13F. Each is drawn in a box
// of 24 × 24 units (y down) from strokes 2 units wide, rings, discs and polygons, and
// rasterized at the requested size like a glyph of face index 3.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/draw_list.h"
#include "ui/glyph_raster.h"

struct IconCircle {
    float x = 0, y = 0, radius = 0;
};

struct IconOutline {
    std::vector<std::vector<RasterPoint>> strokes;
    std::vector<IconCircle> rings;
    std::vector<IconCircle> discs;
    std::vector<RasterPolygon> polygons;
};

std::optional<IconOutline> ui_icon_outline(uint32_t code_point);

// Points i = first … last of an arc cut into steps pieces, angles in degrees.
std::vector<RasterPoint> icon_arc_points(float start, float end, int steps, float cx, float r, float cy, int first,
                                         int last);
std::vector<RasterPoint> icon_circle_points(int n, float cx, float r, float cy);
// Three points turned about the box centre (12, 12).
std::vector<RasterPoint> icon_rotate_points(const std::vector<RasterPoint>& points, float cos_t, float sin_t);

struct IconBitmap {
    uint32_t side = 0;
    std::vector<uint8_t> coverage;
};

// The polygons of an icon at pixel size px, in the pixels of its N × N bitmap: the
// strokes, joints, discs and filled polygons, all running the positive way and drawn
// as one union; and each ring as an outer circle with its hole, drawn by itself and
// merged by the larger coverage so that its hole never cuts the other shapes.
struct IconShapes {
    uint32_t side = 0;
    std::vector<RasterPolygon> union_polygons;
    std::vector<std::vector<RasterPolygon>> rings;
};
std::optional<IconShapes> ui_icon_shapes(uint32_t code_point, float px);

// The icon at pixel size px: N × N pixels, N = ceil(px) + 2, the box with a one-pixel
// margin. Nothing for a code point without a drawing.
std::optional<IconBitmap> ui_icon_bitmap(uint32_t code_point, float px);

// Draws the icon centred in the square from (x, y) with side size.
void ui_draw_icon(UiDrawList& list, float x, float y, float size, uint32_t code_point, UiColor color);
