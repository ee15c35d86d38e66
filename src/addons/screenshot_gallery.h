// The screenshots addon's page: the eight newest screenshots as thumbnails, a click
// that copies one to the clipboard, and a button that opens the folder.
//
// Each opening lists the folder and starts a thread that decodes the files and scales
// them into one atlas of eight cells; the page shows "Laden…" until that atlas is taken.
// A thread of an earlier opening may still run: its atlas carries that opening's number
// and is dropped, so an old list's pictures never show under the new list's names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "ui/draw_list.h"

inline constexpr uint32_t kThumbnailWidth = 224, kThumbnailHeight = 126;
inline constexpr uint32_t kAtlasWidth = 4 * kThumbnailWidth, kAtlasHeight = 2 * kThumbnailHeight;
inline constexpr size_t kGalleryCells = 8;

struct ThumbnailAtlas {
    std::vector<uint8_t> rgba;  // kAtlasWidth x kAtlasHeight x 4; cell i at column i % 4, row i / 4
    uint32_t width = kAtlasWidth;
    uint32_t height = kAtlasHeight;
};

struct ThumbnailSlot {
    std::mutex mutex;
    std::optional<ThumbnailAtlas> atlas;
    uint64_t opening = 0;  // the opening whose atlas is wanted
};

struct ScreenshotGallery {
    std::vector<std::filesystem::path> paths;  // at most eight, newest first
    std::shared_ptr<ThumbnailSlot> thumbnails;  // made at the first opening
    bool open = false;
    bool atlas_taken = false;
    size_t copied_index = 0;
    std::optional<uint64_t> copied_at;  // monotonic nanoseconds of the last copy
    uint64_t opening = 0;
};

enum class GalleryClickKind { Nothing, Back, Close, Copied };

struct GalleryClick {
    GalleryClickKind kind = GalleryClickKind::Nothing;
    std::string name;  // the copied file's name
};

// One item of a folder listing: the entry, or nothing when it could not be read.
// Passes the entry when its name's extension (after the last dot, a leading dot not
// counting) is "png" in any letter case; the kind of entry is not looked at.
std::optional<std::filesystem::directory_entry> screenshot_entry_filter(
    const std::optional<std::filesystem::directory_entry>& item);

// The eight newest screenshots of the folder, newest first (equal times keep the
// listing's order); none when the folder cannot be listed.
std::vector<std::filesystem::path> screenshot_gallery_list(const std::filesystem::path& folder);

// A decoded RGBA picture scaled to a 224 x 126 RGBA thumbnail: cropped to 16:9 about its
// centre and averaged over a grid of n x n samples per pixel (point-sampled when the
// picture is less than twice the thumbnail's size).
std::vector<uint8_t> screenshot_thumbnail_scale(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// RGBA to RGB, the fourth byte of each pixel dropped.
std::vector<uint8_t> screenshot_rgba_to_rgb(std::span<const uint8_t> rgba);

// The thread's work: every readable, decodable file scaled into its cell; the others
// keep the cell's colour (20, 20, 20, 20).
ThumbnailAtlas screenshot_thumbnail_atlas(const std::vector<std::filesystem::path>& paths);

// Lists the folder, opens the page and starts the thumbnail thread.
void screenshot_gallery_open(ScreenshotGallery& gallery, const std::filesystem::path& folder);
// The atlas of this opening once it is there, one time.
std::optional<ThumbnailAtlas> screenshot_thumbnails_take(ScreenshotGallery& gallery);

void screenshot_gallery_draw(const ScreenshotGallery& gallery, UiDrawList& list, float width, float height,
                             float mouse_x, float mouse_y, uint64_t now_nanos);

// Copies an image to the clipboard; true when the clipboard took it.
using GalleryCopy = std::function<bool(uint32_t width, uint32_t height, std::span<const uint8_t> rgb)>;

// One left press. The folder is what "Map openen" shows.
GalleryClick screenshot_gallery_handle_click(ScreenshotGallery& gallery, float width, float height, float mouse_x,
                                             float mouse_y, uint64_t now_nanos, const std::filesystem::path& folder,
                                             const GalleryCopy& copy);
