/*
 * Lists a folder's newest PNG files, shows them as a grid of thumbnails and copies a clicked one
 * at full size. Opening fills the path list and starts a detached thread, which builds the atlas
 * and leaves it in the shared slot under the slot's mutex. The atlas is then taken from the slot
 * once, after which drawing uses the map texture instead of the loading text. One index ties
 * everything together: path i, atlas cell i, grid cell i and the copied index mean the same
 * picture. Drawing and clicking repeat the same layout rectangles, so a change to one needs the
 * other.
 */
#include "addons/screenshot_gallery.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "addons/addon_ui.h"
#include "foundation/png.h"
#include "platform/app_browser.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "ui/primitives.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kAtlasBackground = 20;
// Two seconds, counted from the moment of the copy.
constexpr uint64_t kBadgeNanos = 2'000'000'000;
// Decoding holds its buffers on the heap; the stack needs little.
constexpr size_t kThumbnailStack = 256 * 1024;

UiColor gallery_colour(uint32_t argb) { return addon_ui_colour(argb); }

// Cells are 224 x 126 with 16 units between columns and 56 between rows, which leaves room for the
// file name. Cell 5 is column 1, row 1, so it starts at 404, 342.
float cell_left(size_t i) { return 164 + 240 * float(i % 4); }
float cell_top(size_t i) { return 160 + 182 * float(i / 4); }

// Covers the picture alone; the name drawn below it neither lights up nor takes clicks.
bool on_cell(UiPoint p, size_t i) {
    return addon_ui_inside(p, cell_left(i), cell_top(i), cell_left(i) + float(kThumbnailWidth),
                           cell_top(i) + float(kThumbnailHeight));
}

// Folds only A to Z, so the result does not depend on the locale. The size comparison comes first
// because std::equal reads as many characters of b as a has.
bool ascii_equal_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

std::string display_name(const fs::path& path) { return path_to_utf8(path.filename()); }

// Owns its copy of the paths and a share of the slot, so it can outlive the page. The slow
// decoding runs before the lock is taken, which keeps the frame from waiting on it.
void thumbnail_thread(std::vector<fs::path> paths, std::shared_ptr<ThumbnailSlot> slot, uint64_t opening) {
    ThumbnailAtlas atlas = screenshot_thumbnail_atlas(paths);
    const std::lock_guard lock(slot->mutex);
    // An opening after ours wants its own list's pictures.
    if (slot->opening == opening) slot->atlas = std::move(atlas);
}

}  // namespace

std::optional<fs::directory_entry> screenshot_entry_filter(const std::optional<fs::directory_entry>& item) {
    if (!item) return std::nullopt;
    const std::string name = path_to_utf8(item->path().filename());
    const size_t dot = name.rfind('.');
    // A dot at position 0 marks a hidden name, so ".png" has no extension. The last dot of ".." is
    // at position 1 and needs its own test.
    if (dot == std::string::npos || dot == 0 || name == "..") return std::nullopt;
    if (!ascii_equal_folded(std::string_view(name).substr(dot + 1), "png")) return std::nullopt;
    return item;
}

std::vector<fs::path> screenshot_gallery_list(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return {};
    // A failing increment turns the iterator into the end iterator, so the loop stops there and
    // the entries found so far are kept.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        std::optional<fs::directory_entry> item = *it;
        const std::optional<fs::directory_entry> kept = screenshot_entry_filter(item);
        if (!kept) continue;
        std::error_code time_error;
        const fs::file_time_type modified = kept->last_write_time(time_error);
        if (time_error) continue;  // an entry that cannot be read is skipped
        found.emplace_back(modified, kept->path());
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> paths;
    // The cut comes after the sort; cutting earlier would keep the first eight listed rather than
    // the newest.
    for (size_t i = 0; i < found.size() && i < kGalleryCells; ++i) paths.push_back(std::move(found[i].second));
    return paths;
}

std::vector<uint8_t> screenshot_thumbnail_scale(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    // Filling with 255 makes the thumbnail opaque, since the loops below write only the three
    // colours. Unusable input returns this plain white picture.
    std::vector<uint8_t> out(size_t{kThumbnailWidth} * kThumbnailHeight * 4, 255);
    if (width == 0 || height == 0 || rgba.size() < size_t{width} * height * 4) return out;
    // Source pixels per thumbnail pixel, from the tighter side so the crop fits in the picture.
    // For 1024 x 768 that is min(4.57, 6.10) = 4.57, and cy becomes 96: that many rows are cut at
    // the top and at the bottom.
    const float m = std::min(float(width) / float(kThumbnailWidth), float(height) / float(kThumbnailHeight));
    // Samples lie half a thumbnail pixel apart, at least one source pixel. At 1920 x 1080, m is
    // 8.57, so v = 4, whole = 8 and n = 2: four samples. At m = 5, v = 2 and n rounds up to 3.
    const uint32_t v = uint32_t(std::max(m / 2.0f, 1.0f));
    const uint32_t whole = uint32_t(std::max(m, 1.0f));
    const uint32_t n = (whole + v - 1) / v;
    const float cx = (float(width) - float(kThumbnailWidth) * m) / 2.0f;
    const float cy = (float(height) - float(kThumbnailHeight) * m) / 2.0f;
    const uint32_t samples = n * n;
    for (uint32_t row = 0; row < kThumbnailHeight; ++row) {
        const float fy = float(row) * m + cy;
        // Rounding can leave the centred offset just below zero, and converting a negative float
        // to unsigned is undefined.
        const uint32_t sy = fy > 0 ? uint32_t(fy) : 0;
        for (uint32_t col = 0; col < kThumbnailWidth; ++col) {
            const float fx = float(col) * m + cx;
            const uint32_t sx = fx > 0 ? uint32_t(fx) : 0;
            uint32_t sum[3] = {0, 0, 0};
            for (uint32_t j = 0; j < n; ++j) {
                // The clamp repeats the last row or column where a sample would step past the
                // picture's edge.
                const uint32_t y = std::min(sy + j * v, height - 1);
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t x = std::min(sx + i * v, width - 1);
                    const uint8_t* p = &rgba[(size_t{y} * width + x) * 4];
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                }
            }
            uint8_t* t = &out[(size_t{row} * kThumbnailWidth + col) * 4];
            for (int c = 0; c < 3; ++c) t[c] = uint8_t(sum[c] / samples);
        }
    }
    return out;
}

std::vector<uint8_t> screenshot_rgba_to_rgb(std::span<const uint8_t> rgba) {
    std::vector<uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    // The bound drops an incomplete last pixel: 10 bytes give two pixels, 6 bytes out.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

ThumbnailAtlas screenshot_thumbnail_atlas(const std::vector<fs::path>& paths) {
    ThumbnailAtlas atlas;
    atlas.rgba.assign(size_t{kAtlasWidth} * kAtlasHeight * 4, kAtlasBackground);
    for (size_t i = 0; i < paths.size() && i < kGalleryCells; ++i) {
        const Result<std::vector<uint8_t>> bytes = file_read_all_bytes(paths[i]);
        // A skipped file still uses up its index, so later pictures stay above their own names.
        if (!bytes) continue;
        const Result<PngImage> image = png_decode(*bytes);
        if (!image) continue;
        const std::vector<uint8_t> thumbnail = screenshot_thumbnail_scale(image->rgba, image->width, image->height);
        // Cell 5 starts at column 224, row 126 of the atlas, in pixels.
        const size_t left = (i % 4) * kThumbnailWidth, top = (i / 4) * kThumbnailHeight;
        for (uint32_t row = 0; row < kThumbnailHeight; ++row)
            std::copy_n(&thumbnail[size_t{row} * kThumbnailWidth * 4], kThumbnailWidth * 4,
                        &atlas.rgba[((top + row) * kAtlasWidth + left) * 4]);
    }
    return atlas;
}

void screenshot_gallery_open(ScreenshotGallery& gallery, const fs::path& folder) {
    gallery.open = true;
    gallery.atlas_taken = false;
    // The copied index refers to the old list, so a badge still showing would land on another
    // picture.
    gallery.copied_at.reset();
    gallery.paths = screenshot_gallery_list(folder);
    const uint64_t opening = ++gallery.opening;
    if (!gallery.thumbnails) gallery.thumbnails = std::make_shared<ThumbnailSlot>();
    {
        const std::lock_guard lock(gallery.thumbnails->mutex);
        // An atlas that an earlier opening finished but nobody took must go, or it would be handed
        // out as this opening's. Clearing it and setting the number under one lock leaves a late
        // thread no gap to store in.
        gallery.thumbnails->atlas.reset();
        gallery.thumbnails->opening = opening;
    }
    std::shared_ptr<ThumbnailSlot> slot = gallery.thumbnails;
    // Without a thread the cells stay at "Laden…"; the page itself still works.
    (void)thread_start_detached([paths = gallery.paths, slot, opening] { thumbnail_thread(paths, slot, opening); },
                                kThumbnailStack);
}

std::optional<ThumbnailAtlas> screenshot_thumbnails_take(ScreenshotGallery& gallery) {
    if (gallery.atlas_taken || !gallery.thumbnails) return std::nullopt;
    std::optional<ThumbnailAtlas> atlas;
    {
        const std::lock_guard lock(gallery.thumbnails->mutex);
        // Swapping moves only the vector's pointers, so the lock is held briefly however large the
        // atlas is.
        atlas.swap(gallery.thumbnails->atlas);
    }
    // Set only when an atlas came out, so the caller can keep asking each frame until the thread
    // is done.
    if (atlas) gallery.atlas_taken = true;
    return atlas;
}

void screenshot_gallery_draw(const ScreenshotGallery& gallery, UiDrawList& list, float width, float height,
                             float mouse_x, float mouse_y, uint64_t now_nanos) {
    AddonUi ui = addon_ui_for_window(list, width, height);
    const UiPoint mouse = addon_ui_to_layout(ui, mouse_x, mouse_y);
    addon_ui_page_frame(ui, width, height, 140, 1000);
    // The hover area is fixed at 160 to 280, the same as in the click handler, and does not follow
    // the label's width.
    const UiColor back = gallery_colour(addon_ui_inside(mouse, 160, 78, 280, 114) ? 0xFFEEF0F3 : 0xFFA3A9B4);
    addon_ui_draw_icon(ui, 160, 88, 16, 0xF010, back);
    // The separator and title are placed from the label's right end, so they shift along with its
    // text.
    const float e = 182 + addon_ui_draw_text(ui, 182, 78, 36, 14, 0, back, "Alle addons");
    addon_ui_vertical_line(ui, e + 14, 86, 106, gallery_colour(0xFF2E323B));
    addon_ui_draw_text(ui, e + 29, 64, 64, 17, 1, gallery_colour(0xFFEEF0F3), "Screenshots");

    const bool folder_hovered = addon_ui_inside(mouse, 994, 78, 1124, 114);
    addon_ui_bordered_rect(ui, {994, 78, 130, 36}, 10, gallery_colour(0xFF2E323B),
                           gallery_colour(folder_hovered ? 0xFF20232A : 0xFF1A1D23));
    const float label = addon_ui_text_width(ui, 13, 0, "Map openen");
    addon_ui_draw_text(ui, 994 + (130 - label) / 2, 78, 36, 13, 0, gallery_colour(0xFFEEF0F3), "Map openen");

    const UiColor quiet = gallery_colour(0xFFA3A9B4);
    if (gallery.paths.empty()) {
        addon_ui_draw_text_top(ui, 164, 150, 14, 0, quiet, "Nog geen screenshots. Druk F2 in het spel om er een te maken.");
        return;
    }
    addon_ui_draw_text_top(ui, 164, 140, 12, 0, quiet,
                           "Klik op een screenshot om hem te kopi\u00ebren (daarna plakken met Ctrl+V).");
    // The first comparison guards the unsigned subtraction, which would wrap to a huge number if
    // the clock read earlier than the copy.
    const bool badge_live = gallery.copied_at && now_nanos >= *gallery.copied_at &&
                            now_nanos - *gallery.copied_at < kBadgeNanos;
    for (size_t i = 0; i < gallery.paths.size() && i < kGalleryCells; ++i) {
        const float tx = cell_left(i), ty = cell_top(i);
        const float w = float(kThumbnailWidth), h = float(kThumbnailHeight);
        addon_ui_fill_rect(ui, {tx - 2, ty - 2, w + 4, h + 4}, 10, gallery_colour(on_cell(mouse, i) ? 0xFFC6F35E : 0xFF23262E));
        if (gallery.atlas_taken) {
            // Texture coordinates of the cell in the 4 x 2 atlas: cell 5 starts at u = 0.25, v =
            // 0.5. Corners run top left, top right, bottom left, bottom right.
            const float u = float(i % 4) / 4, v = float(i / 4) / 2;
            const UiPoint corners[4] = {{u, v}, {u + 0.25f, v}, {u, v + 0.5f}, {u + 0.25f, v + 0.5f}};
            // This call goes to the draw list directly, so the rectangle and the radius are
            // converted from layout units to pixels here.
            ui_draw_map_rounded(list, addon_ui_pixels(ui, {tx, ty, w, h}), 8 * ui.scale, corners);
        } else {
            addon_ui_fill_rect(ui, {tx, ty, w, h}, 8, gallery_colour(0xFF20232A));
            addon_ui_draw_text(ui, tx + 12, ty, h, 12, 0, quiet, "Laden\u2026");
        }
        addon_ui_draw_text_top(ui, tx, ty + 134, 12, 0, quiet,
                               addon_ui_fit_text(ui, 12, 0, display_name(gallery.paths[i]), w));
        if (badge_live && gallery.copied_index == i) {
            addon_ui_fill_rect(ui, {tx + 60, ty + 49, 104, 28}, 8, gallery_colour(0xFFC6F35E));
            const float badge = addon_ui_text_width(ui, 13, 1, "Gekopieerd");
            addon_ui_draw_text(ui, tx + 60 + (104 - badge) / 2, ty + 49, 28, 13, 1, gallery_colour(0xFF0C0D10),
                               "Gekopieerd");
        }
    }
}

GalleryClick screenshot_gallery_handle_click(ScreenshotGallery& gallery, float width, float height, float mouse_x,
                                             float mouse_y, uint64_t now_nanos, const fs::path& folder,
                                             const GalleryCopy& copy) {
    const UiPoint p = addon_ui_mouse_in_layout(width, height, mouse_x, mouse_y);
    // Tested first, so a press outside the panel closes the page whatever else is on it.
    if (!addon_ui_inside(p, 140, 64, 1140, 656)) {
        gallery.open = false;
        return {GalleryClickKind::Close, {}};
    }
    if (addon_ui_inside(p, 160, 78, 280, 114)) {
        gallery.open = false;
        return {GalleryClickKind::Back, {}};
    }
    // The folder is created before it is opened, as it may not exist until a first screenshot is
    // saved. Failures are ignored and the page stays open.
    if (addon_ui_inside(p, 994, 78, 1124, 114)) {
        (void)dir_create_all(folder);
        (void)shell_open(path_to_utf8(folder));
        return {};
    }
    for (size_t i = 0; i < gallery.paths.size() && i < kGalleryCells; ++i) {
        if (!on_cell(p, i)) continue;
        // The atlas holds only thumbnails, so the file is read and decoded again at full size,
        // within the click. A file deleted since the listing ends as a click that did nothing.
        const Result<std::vector<uint8_t>> bytes = file_read_all_bytes(gallery.paths[i]);
        if (!bytes) return {};
        const Result<PngImage> image = png_decode(*bytes);
        if (!image) return {};
        // The badge says the picture is on the clipboard, so only a copy that worked shows it.
        if (!copy || !copy(image->width, image->height, screenshot_rgba_to_rgb(image->rgba))) return {};
        gallery.copied_index = i;
        gallery.copied_at = now_nanos;
        return {GalleryClickKind::Copied, display_name(gallery.paths[i])};
    }
    return {};
}
