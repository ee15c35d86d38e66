/*
 * Drives screenshots from a job with pixels to a PNG on disk and a chat line. screenshot_save is
 * called directly with a fixed moment, which makes file names predictable and forces name clashes;
 * one test goes through the writer thread instead. A save returns its text and, when wanted,
 * pixels for the clipboard, and screenshot_messages_drain later turns queued results into lines.
 * Every test works in its own scratch folder, so the suffixes start afresh.
 */
#include "addons/screenshot_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "addon_scratch.h"
#include "foundation/png.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Month, day, hour and minute have one digit each, so the expected names also prove the zero
// padding.
constexpr LocalTime kMoment{2025, 3, 7, 9, 5, 41, 0};
const std::string kSaved = "Schermafbeelding opgeslagen als \u00a7n";

// The pixels depend only on the size, so a second call with the same size rebuilds the picture
// that was saved. Byte 7 is 7 * 37 = 259, stored as 3. Each job gets a message queue of its own.
ScreenshotJob job_in(const fs::path& folder, uint32_t width, uint32_t height, bool copy = false) {
    ScreenshotJob job;
    job.width = width;
    job.height = height;
    job.pixels.resize(size_t{width} * height * 3);
    for (size_t i = 0; i < job.pixels.size(); ++i) job.pixels[i] = uint8_t(i * 37);
    job.copy = copy;
    job.messages = screenshot_messages_new();
    job.folder = folder;
    return job;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::path& entry : fs_list_entries(folder)) names.insert(path_to_utf8(entry.filename()));
    return names;
}

TEST(ScreenshotSave, NamesFollowTheLocalTimeAndTakeTheNextFreeSuffix) {
    EXPECT_EQ(screenshot_file_base(kMoment), "2025-03-07_09.05.41");
    // Second 60, a leap second, is kept as it is, and the last field, 999, leaves no trace in the
    // name. Shots within one second therefore share a base and need suffixes.
    EXPECT_EQ(screenshot_file_base(LocalTime{2026, 12, 31, 23, 59, 60, 999}), "2026-12-31_23.59.60");

    AddonScratch scratch;
    const fs::path folder = scratch.root / "data" / "screenshots";  // made by the first save
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        ScreenshotJob job = job_in(folder, 4, 2);
        // The same moment each time, so the second and third save find their base name taken and
        // must move on to _1 and _2.
        texts.push_back(screenshot_save(job, kMoment).text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{kSaved + "2025-03-07_09.05.41.png\u00a7r",
                                               kSaved + "2025-03-07_09.05.41_1.png\u00a7r",
                                               kSaved + "2025-03-07_09.05.41_2.png\u00a7r"}));
    // Same size as the saved jobs, so these are the pixels each file has to give back.
    const ScreenshotJob original = job_in(folder, 4, 2);
    for (const std::string& name : names_in(folder)) {
        const auto image = png_decode(file_read_all_bytes(folder / name).value());
        ASSERT_TRUE(image.ok()) << name;
        ASSERT_EQ(image->width, 4u);
        for (size_t p = 0; p < 8; ++p)
            EXPECT_TRUE(std::equal(&original.pixels[p * 3], &original.pixels[p * 3 + 3], &image->rgba[p * 4])) << name;
    }
}

// Writers of the same second at the same time each get a file of their own.
TEST(ScreenshotSave, WritersOfOneSecondNeverShareAFile) {
    AddonScratch scratch;
    constexpr int kWriters = 6;
    // Sized before the threads start: each writes only its own element, so no lock is needed and
    // the vector never reallocates under them.
    std::vector<std::string> texts(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        // i is captured by value because the loop goes on changing it while threads run. The rest
        // is captured by reference, which holds only because all threads are joined before those
        // locals go away.
        writers.emplace_back([&, i] {
            // Heights run from 32 to 37, so the six writers save different pictures under one base
            // name.
            ScreenshotJob job = job_in(scratch.root, 64, 32 + uint32_t(i));
            texts[size_t(i)] = screenshot_save(job, kMoment).text;
        });
    }
    for (std::thread& writer : writers) writer.join();
    std::set<std::string> distinct(texts.begin(), texts.end());
    // Two writers that both reported the same name would shrink this set; one that overwrote
    // another's file would lower the file count checked next.
    EXPECT_EQ(distinct.size(), size_t{kWriters});
    EXPECT_EQ(names_in(scratch.root).size(), size_t{kWriters});
    for (const std::string& name : names_in(scratch.root)) {
        const auto image = png_decode(file_read_all_bytes(scratch.root / name).value());
        // A file written by two threads at once would hardly decode, so this also looks for mixed
        // contents.
        ASSERT_TRUE(image.ok()) << name;
        EXPECT_EQ(image->width, 64u);
    }
}

TEST(ScreenshotSave, FailuresWriteNothingAndSayWhy) {
    AddonScratch scratch;
    const std::string failed = "Kan schermafbeelding niet opslaan: ";
    // Either side being zero is enough to make a frame empty. The jobs ask for a copy, so an empty
    // copy_rgb below is due to the failure and not to the request.
    for (const auto& [width, height] : {std::pair{0u, 0u}, std::pair{0u, 720u}, std::pair{1280u, 0u}}) {
        ScreenshotJob job = job_in(scratch.root / "shots", width, height, true);
        const ScreenshotResult result = screenshot_save(job, kMoment);
        // rfind with position 0 can only match at the start, so this is a prefix test that does
        // not scan the whole text.
        EXPECT_EQ(result.text.rfind(failed, 0), 0u) << result.text;
        EXPECT_TRUE(result.copy_rgb.empty());
    }
    EXPECT_FALSE(path_exists(scratch.root / "shots")) << "nothing written for an empty frame";

    // The folder's place is a file: no folder, and the write says so.
    scratch.write("blocked", "a file");
    // A directory cannot be made below a plain file, so the save fails on any platform and without
    // changing permissions.
    ScreenshotJob job = job_in(scratch.root / "blocked" / "screenshots", 2, 2, true);
    const ScreenshotResult result = screenshot_save(job, kMoment);
    EXPECT_EQ(result.text.rfind(failed, 0), 0u) << result.text;
    // Longer than the prefix means that a reason follows it.
    EXPECT_GT(result.text.size(), failed.size());
    EXPECT_TRUE(result.copy_rgb.empty()) << "a frame that was not saved is not copied";
}

// The copy note follows the clipboard: only a copy that worked adds it, and a result
// without a copy asked for never reaches the clipboard.
TEST(ScreenshotSave, TheCopyNoteFollowsTheClipboard) {
    AddonScratch scratch;
    // A queue filled by hand instead of by the writer thread, so the order of the results is
    // known.
    ScreenshotMessages messages;
    for (const bool copy : {true, true, false}) {
        ScreenshotJob job = job_in(scratch.root, 3, 2, copy);
        messages.pending.push_back(screenshot_save(job, kMoment));
    }
    std::vector<std::pair<uint32_t, size_t>> copies;
    // The first copy succeeds and later ones fail: the callback returns the old value and then
    // clears it. The second result thus asked for a copy but must not claim one.
    bool clipboard_works = true;
    const std::vector<std::string> lines =
        screenshot_messages_drain(messages, [&](uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
            copies.emplace_back(width * height, rgb.size());
            const bool worked = clipboard_works;
            clipboard_works = false;
            return worked;
        });
    EXPECT_EQ(lines, (std::vector<std::string>{kSaved + "2025-03-07_09.05.41.png\u00a7r (ook gekopieerd)",
                                               kSaved + "2025-03-07_09.05.41_1.png\u00a7r",
                                               kSaved + "2025-03-07_09.05.41_2.png\u00a7r"}));
    // Two calls for three results: the third did not ask. Each got 3 x 2 = 6 pixels and 18 bytes
    // of RGB.
    EXPECT_EQ(copies, (std::vector<std::pair<uint32_t, size_t>>{{6u, 18u}, {6u, 18u}}));
    EXPECT_TRUE(messages.pending.empty());
    // Draining empties the queue, so a second drain repeats no line.
    EXPECT_TRUE(screenshot_messages_drain(messages, {}).empty());
}

// The writer thread on its own: its one result arrives, and the file is there.
TEST(ScreenshotSave, TheWriterThreadLeavesOneResult) {
    AddonScratch scratch;
    ScreenshotJob job = job_in(scratch.root / "screenshots", 8, 8);
    // Taken before the job is moved into the writer, since the moved-from job can no longer be
    // relied on for it. Sharing ownership keeps the queue alive for both sides.
    const std::shared_ptr<ScreenshotMessages> messages = job.messages;
    screenshot_start_writer(std::move(job));
    std::vector<std::string> lines;
    // Polls for at most 6000 * 10 ms, about a minute, and stops at the first line, so a slow disk
    // does not fail the test and a lost result does not hang it.
    for (int tries = 0; tries < 6000 && lines.empty(); ++tries) {
        lines = screenshot_messages_drain(*messages, {});
        if (lines.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(kSaved, 0), 0u) << lines[0];
    // Checked right after the line arrives: the file has to exist by the time its message can be
    // read.
    EXPECT_EQ(names_in(scratch.root / "screenshots").size(), 1u);
}

}  // namespace
