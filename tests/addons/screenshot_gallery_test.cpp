/*
 * Covers the screenshot gallery from folder to screen: which files are listed, how pictures are
 * scaled and packed into one thumbnail atlas, how a background thread hands that atlas over, and
 * what clicks and drawing do with it. Opening a gallery lists the folder and starts the thread;
 * the tests then poll until the atlas can be taken, which works once per opening. Pictures are
 * made on the spot in a scratch folder, flat colours where a single pixel must identify its source
 * and seeded noise where the scaling itself is compared.
 */
#include "addons/screenshot_gallery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "addon_scratch.h"
#include "addon_test_list.h"
#include "addons/screenshot_png.h"
#include "platform/files.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The fixed seed gives the same bytes on every run, so a scaling mismatch can be repeated.
// Widening width to size_t keeps the product from overflowing 32 bits.
Bytes random_rgba(uint32_t width, uint32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes rgba(size_t{width} * height * 4);
    for (uint8_t& b : rgba) b = uint8_t(random());
    return rgba;
}

// A PNG of one colour, made by the screenshot encoder.
Bytes flat_png(uint32_t width, uint32_t height, std::array<uint8_t, 3> colour) {
    Bytes rgb;
    for (size_t i = 0; i < size_t{width} * height; ++i) rgb.insert(rgb.end(), colour.begin(), colour.end());
    return png_encode_rgb(rgb, width, height).value();
}

void write_file(const fs::path& path, const Bytes& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read straight afterwards.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Polls up to 6000 times with 10 ms pauses, about a minute. A thread that never delivers then
// gives an empty result and a failed test, not a hang.
std::optional<ThumbnailAtlas> wait_for_atlas(ScreenshotGallery& gallery) {
    for (int tries = 0; tries < 6000; ++tries) {
        if (std::optional<ThumbnailAtlas> atlas = screenshot_thumbnails_take(gallery)) return atlas;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

std::array<uint8_t, 4> atlas_pixel(const ThumbnailAtlas& atlas, size_t x, size_t y) {
    // Pixels are stored row by row, four bytes each: in an atlas 896 wide, pixel (224, 0) starts
    // at byte 896. The position is not checked against the size.
    const uint8_t* p = &atlas.rgba[(y * atlas.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ScreenshotGallery, TheFilterKeepsNamesEndingInPngInAnyCase) {
    EXPECT_FALSE(screenshot_entry_filter(std::nullopt)) << "a listing error is skipped";
    struct Case {
        const char* name;
        bool kept;
    };
    // The name .png is refused because a leading dot begins a file name without an extension, and
    // x.png. because its extension is just the dot. The paths are made up, so the name alone has
    // to decide.
    for (const Case c : {Case{"a.png", true}, Case{"A.PNG", true}, Case{"shot.Png", true}, Case{"a.b.png", true},
                         Case{"x.png.", false}, Case{"x.jpeg", false}, Case{"x.pngx", false}, Case{".png", false},
                         Case{"png", false}, Case{"..", false}, Case{"x.pn", false}}) {
        const fs::directory_entry entry(fs::path("/folder") / c.name);
        EXPECT_EQ(screenshot_entry_filter(entry).has_value(), c.kept) << c.name;
    }
}

// Nine screenshots show the eight newest, newest first; other files, a name that is only
// ".png" and a folder that does not exist show nothing.
TEST(ScreenshotGallery, TheListHoldsTheEightNewest) {
    AddonScratch scratch;
    EXPECT_TRUE(screenshot_gallery_list(scratch.root / "missing").empty());
    // Files written in quick succession could share a timestamp and leave their order open.
    // Setting times one minute apart fixes it: shot8 is the newest, and shot0 is the ninth and
    // drops out.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 9; ++i) {
        const std::string name = "shot" + std::to_string(i) + (i == 4 ? ".PNG" : ".png");
        scratch.write(name, "x");
        fs::last_write_time(scratch.root / name, base + std::chrono::minutes(i));
    }
    scratch.write(".png", "x");
    scratch.write("notes.txt", "x");
    std::vector<std::string> names;
    for (const fs::path& path : screenshot_gallery_list(scratch.root)) names.push_back(path_to_utf8(path.filename()));
    EXPECT_EQ(names, (std::vector<std::string>{"shot8.png", "shot7.png", "shot6.png", "shot5.png", "shot4.PNG",
                                               "shot3.png", "shot2.png", "shot1.png"}));
}

// The scale rule against a numpy transcription of it, for sizes that point-sample,
// average 2 x 2 and larger grids, and crop 4:3 and 21:9 pictures.
TEST(ScreenshotGallery, ThumbnailsMatchTheNumpyRule) {
    ZARN_SKIP_ON_WINDOWS("starts python3 with numpy");
    AddonScratch scratch;
    struct Shape {
        uint32_t width, height;
    };
    // Cells are 224 x 126, which is 16:9. The first shape fits exactly and the second is exactly
    // double. To fill a cell without stretching, 640 x 480 can use only 640 x 360 of itself, and
    // 2100 x 900 only 1600 x 900. The last two are smaller than the cell.
    const Shape shapes[] = {{224, 126}, {448, 252}, {640, 480}, {2100, 900}, {1920, 1080}, {100, 50}, {1, 1}};
    // One run of the numpy rule for every shape: its start, with numpy's, costs more
    // than the scaling.
    std::vector<Bytes> pictures;
    // Takes the python3 on the path if it can import numpy, otherwise the one in /usr/bin. The
    // loop below then appends four arguments per shape: input file, width, height and output file.
    std::string command = "p=python3; $p -c 'import numpy' 2>/dev/null || p=/usr/bin/python3; $p " +
                          test_source_path("/tests/tools/thumbnail_scale.py");
    for (size_t k = 0; k < std::size(shapes); ++k) {
        const std::string name = "in" + std::to_string(k) + ".rgba";
        // Each shape has its own seed, and the picture is kept because the same bytes are scaled
        // again after the script has run.
        pictures.push_back(random_rgba(shapes[k].width, shapes[k].height, static_cast<uint32_t>(7 + k)));
        write_file(scratch.root / name, pictures.back());
        command += " " + scratch.path(name) + " " + std::to_string(shapes[k].width) + " " +
                   std::to_string(shapes[k].height) + " " + scratch.path("out" + std::to_string(k) + ".rgba");
    }
    // Error output is merged into the captured text, so a failed run shows the script's own
    // message. The test must stop then, as the output files read below may not exist.
    const ReferenceRun run = reference_run(command + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    for (size_t k = 0; k < std::size(shapes); ++k) {
        const Shape shape = shapes[k];
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        const Bytes expected = file_read_all_bytes(scratch.root / ("out" + std::to_string(k) + ".rgba")).value();
        const Bytes thumbnail = screenshot_thumbnail_scale(pictures[k], shape.width, shape.height);
        ASSERT_EQ(thumbnail.size(), expected.size());
        // Holds the first differing byte, or the full size when all are equal. This reports one
        // pixel instead of a failure per byte; byte 10, for example, belongs to pixel 2.
        size_t first = thumbnail.size();
        for (size_t i = 0; i < thumbnail.size() && first == thumbnail.size(); ++i)
            if (thumbnail[i] != expected[i]) first = i;
        EXPECT_EQ(first, thumbnail.size()) << "pixel " << first / 4;
    }
}

// A 224 x 126 screenshot fills its cell pixel for pixel; a broken or missing file keeps
// the cell's colour.
TEST(ScreenshotGallery, TheAtlasHoldsEachPictureInItsCell) {
    AddonScratch scratch;
    write_file(scratch.root / "red.png", flat_png(224, 126, {200, 30, 40}));
    write_file(scratch.root / "broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    write_file(scratch.root / "blue.png", flat_png(448, 252, {10, 20, 250}));
    const ThumbnailAtlas atlas = screenshot_thumbnail_atlas(
        {scratch.root / "red.png", scratch.root / "broken.png", scratch.root / "missing.png", scratch.root / "blue.png"});
    // Four cells of 224 across and two of 126 down give 896 x 252. The size is the same with fewer
    // than eight pictures.
    ASSERT_EQ(atlas.rgba.size(), size_t{896} * 252 * 4);
    EXPECT_EQ(atlas_pixel(atlas, 0, 0), (std::array<uint8_t, 4>{200, 30, 40, 255}));
    // The last pixel of the first cell is still red, and the next check, one pixel right of the
    // cell's edge, already finds the empty colour, so pictures do not spill over. That colour is
    // 20 in all four channels, alpha included.
    EXPECT_EQ(atlas_pixel(atlas, 223, 125), (std::array<uint8_t, 4>{200, 30, 40, 255}));
    EXPECT_EQ(atlas_pixel(atlas, 224, 0), (std::array<uint8_t, 4>{20, 20, 20, 20})) << "broken";
    EXPECT_EQ(atlas_pixel(atlas, 448 + 100, 60), (std::array<uint8_t, 4>{20, 20, 20, 20})) << "missing";
    // The fourth cell starts at 3 * 224 = 672. A missing or broken file keeps its place, so later
    // pictures do not move up and cells still match the list's indices.
    EXPECT_EQ(atlas_pixel(atlas, 672 + 5, 125), (std::array<uint8_t, 4>{10, 20, 250, 255}));
    EXPECT_EQ(atlas_pixel(atlas, 10, 126 + 10), (std::array<uint8_t, 4>{20, 20, 20, 20})) << "no fifth picture";
}

// The atlas comes once per opening, and only the latest opening's: a reopening before
// the first thread delivered never shows the first list's pictures.
TEST(ScreenshotGallery, EachOpeningTakesItsOwnAtlasOnce) {
    AddonScratch scratch;
    const fs::path full = scratch.root / "full", empty = scratch.root / "empty";
    fs::create_directories(full);
    fs::create_directories(empty);
    for (int i = 0; i < 8; ++i) write_file(full / ("s" + std::to_string(i) + ".png"), flat_png(640, 360, {250, 0, 0}));

    ScreenshotGallery gallery;
    screenshot_gallery_open(gallery, full);
    EXPECT_EQ(gallery.paths.size(), 8u);
    const std::optional<ThumbnailAtlas> first = wait_for_atlas(gallery);
    ASSERT_TRUE(first);
    // Pixel (672, 200) lies in column 3 of the second row, the eighth cell, so a red value there
    // shows that the last picture arrived too.
    EXPECT_EQ(atlas_pixel(*first, 672, 200), (std::array<uint8_t, 4>{250, 0, 0, 255}));
    EXPECT_FALSE(screenshot_thumbnails_take(gallery)) << "taken once";

    // The two folders give different pixels: the full one would put red at (0, 0), the empty one
    // leaves the cell colour. The result therefore tells which opening the atlas belongs to,
    // whichever thread finishes first.
    screenshot_gallery_open(gallery, full);
    screenshot_gallery_open(gallery, empty);
    EXPECT_TRUE(gallery.open);
    EXPECT_FALSE(gallery.atlas_taken);
    const std::optional<ThumbnailAtlas> latest = wait_for_atlas(gallery);
    ASSERT_TRUE(latest);
    EXPECT_EQ(atlas_pixel(*latest, 0, 0), (std::array<uint8_t, 4>{20, 20, 20, 20}));
}

// Clicks at 1280 x 720, where layout units are pixels.
TEST(ScreenshotGallery, ClicksCopyGoBackAndClose) {
    AddonScratch scratch;
    write_file(scratch.root / "a.png", flat_png(300, 200, {1, 2, 3}));
    write_file(scratch.root / "b.png", Bytes{1, 2, 3});
    // Set back five minutes so that a.png is certainly the newer file and takes the first cell,
    // with the broken b.png in the second.
    fs::last_write_time(scratch.root / "b.png", fs::file_time_type::clock::now() - std::chrono::minutes(5));
    ScreenshotGallery gallery;
    screenshot_gallery_open(gallery, scratch.root);
    ASSERT_EQ(gallery.paths.size(), 2u);

    std::vector<std::pair<uint32_t, size_t>> copies;
    bool clipboard_works = true;
    // Stands in for the clipboard: it records the pixel count and byte count of each call, and its
    // answer can be switched to a refusal.
    const GalleryCopy copy = [&](uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
        copies.emplace_back(width * height, rgb.size());
        return clipboard_works;
    };
    auto click = [&](float x, float y) {
        return screenshot_gallery_handle_click(gallery, 1280, 720, x, y, 5'000'000'000, scratch.root, copy);
    };
    // The first cell starts at (164, 160) and the second at x 404, so cells are 240 apart with a
    // gap of 16. Offsets 223 and 125 are the last inside a cell; 224 already falls in the gap.
    GalleryClick result = click(164 + 10, 160 + 10);
    EXPECT_EQ(result.kind, GalleryClickKind::Copied);
    EXPECT_EQ(result.name, "a.png");
    // 300 x 200 gives 60000 pixels and 180000 bytes, three per pixel: the copy holds the full
    // screenshot, not its thumbnail.
    EXPECT_EQ(copies, (std::vector<std::pair<uint32_t, size_t>>{{60000u, 180000u}}));
    EXPECT_EQ(gallery.copied_at, 5'000'000'000u);

    EXPECT_EQ(click(404 + 10, 160 + 10).kind, GalleryClickKind::Nothing) << "a broken file copies nothing";
    EXPECT_EQ(gallery.copied_index, 0u);
    clipboard_works = false;
    // Cleared first, because the earlier successful copy had set it. Only then does an empty value
    // show that a refused copy records no time.
    gallery.copied_at.reset();
    EXPECT_EQ(click(164 + 223, 160 + 125).kind, GalleryClickKind::Nothing) << "the clipboard refused it";
    EXPECT_FALSE(gallery.copied_at);
    EXPECT_EQ(click(164 + 224, 160 + 10).kind, GalleryClickKind::Nothing) << "between the cells";
    EXPECT_EQ(click(600, 600).kind, GalleryClickKind::Nothing) << "the panel's empty part";
    EXPECT_TRUE(gallery.open);

    EXPECT_EQ(click(200, 90).kind, GalleryClickKind::Back);
    EXPECT_FALSE(gallery.open);
    // Setting the flag alone reopens the page without listing the folder or starting another
    // thread, which is enough to test the next click.
    gallery.open = true;
    EXPECT_EQ(click(1140, 300).kind, GalleryClickKind::Close);
    EXPECT_FALSE(gallery.open);
    // Closing does not stop the thread, which may still be reading the scratch folder. Waiting for
    // its atlas keeps the folder in place until the thread has finished, and shows that a closed
    // gallery can still deliver.
    EXPECT_TRUE(wait_for_atlas(gallery)) << "the thread is done with the folder";
}

// Drawing with no screenshots, before and after the atlas, with the badge: the map
// texture is sampled only once the atlas is taken.
TEST(ScreenshotGallery, ThumbnailsAreDrawnOnlyOnceTheAtlasIsTaken) {
    UiDrawList list = addon_test_list();
    ScreenshotGallery gallery;
    gallery.open = true;
    screenshot_gallery_draw(gallery, list, 1280, 720, 0, 0, 0);
    const size_t empty_page = list.vertices.size();
    EXPECT_GT(empty_page, 0u);

    gallery.paths = {"a.png", "b.png", "c.png"};
    // Without clearing, each draw would add to the previous vertices and the counts could not be
    // compared.
    ui_clear(list);
    screenshot_gallery_draw(gallery, list, 1280, 720, 0, 0, 0);
    const size_t loading = list.vertices.size();
    gallery.atlas_taken = true;
    gallery.copied_index = 1;
    gallery.copied_at = 0;
    ui_clear(list);
    screenshot_gallery_draw(gallery, list, 1280, 720, 0, 0, 1'000'000'000);
    const size_t with_badge = list.vertices.size();
    ui_clear(list);
    // Only the time differs from the draw before: the copy was at 0, so at one second the badge
    // shows, and at exactly two seconds it is gone.
    screenshot_gallery_draw(gallery, list, 1280, 720, 0, 0, 2'000'000'000);
    const size_t badge_gone = list.vertices.size();
    EXPECT_GT(loading, empty_page);
    EXPECT_GT(with_badge, badge_gone) << "the badge shows for two seconds";
}

}  // namespace
