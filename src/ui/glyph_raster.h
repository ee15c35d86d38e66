// Outlines to 8-bit coverage: quadratic contours are flattened into line segments,
// each segment adds the signed area it covers to a float buffer, and one running sum
// over the buffer gives every pixel's coverage. Pixel (c, r) covers [c, c+1) × [r, r+1),
// y pointing down.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/truetype_face.h"

struct RasterSegment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct RasterPoint {
    float x = 0, y = 0;
};
using RasterPolygon = std::vector<RasterPoint>;

struct GlyphBitmap {
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> coverage;  // width × height, row-major
};

inline constexpr uint32_t kMaxGlyphBitmapSide = 1024;

void raster_fill_coverage(float* buffer, size_t len, uint32_t width, uint32_t height, float x0, float y0, float x1,
                          float y1);

// Every polygon closed into one fresh buffer, converted to width × height bytes.
std::vector<uint8_t> ttf_rasterize_glyph(const std::vector<RasterPolygon>& polygons, uint32_t width, uint32_t height);

std::vector<RasterSegment> flatten_contours(const std::vector<TtfContour>& contours);

// A glyph outline in pixels to its bitmap: points are first put on the 1/64-pixel grid
// that other font renderers work on, so that the same outline inks the same pixels,
// then flattened and rasterized as below. The contours are rounded in place and then
// emptied, their memory kept for the next glyph's (see ttf_recycle_contours).
std::optional<GlyphBitmap> rasterize_outline(std::vector<TtfContour>& contours);

// Nothing when the bitmap would be wider or taller than kMaxGlyphBitmapSide, or its
// origin does not fit the atlas's 16-bit offsets. No segments: an empty bitmap.
std::optional<GlyphBitmap> rasterize_segments(const std::vector<RasterSegment>& segments);
