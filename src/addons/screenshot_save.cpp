/*
 * Saves a screenshot away from the game thread and reports the outcome as a chat line.
 * screenshot_start_writer hands the job to a detached thread, which encodes and writes it through
 * screenshot_save and appends one result to the shared ScreenshotMessages. The game collects the
 * results with screenshot_messages_drain. The mutex guards only that pending list; the job itself
 * has one owner at a time.
 */
#include "addons/screenshot_save.h"

#include <cstdio>

#include "addons/screenshot_png.h"
#include "foundation/lang.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "platform/thread.h"

namespace {

// Encoding keeps its buffers on the heap; the stack needs little.
constexpr size_t kWriterStack = 256 * 1024;

// The search resumes behind the inserted value, so a "%s" inside a file name or error text is left
// alone and cannot make the loop endless.
std::string fill_template(std::string text, std::string_view value) {
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + value.size()))
        text.replace(at, 2, value);
    return text;
}

std::string failure_text(std::string_view why) {
    return fill_template(lang_lookup("screenshot.failure").value_or("Kan schermafbeelding niet opslaan: %s"), why);
}

}  // namespace

std::shared_ptr<ScreenshotMessages> screenshot_messages_new() { return std::make_shared<ScreenshotMessages>(); }

std::string screenshot_file_base(const LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d.%02d.%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

Result<std::string> screenshot_write_new(const std::filesystem::path& folder, const std::string& base,
                                         std::span<const uint8_t> bytes) {
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Ends with a written file or an error; a taken name is the one outcome that moves on to the
    // next number. Without the error return, a folder that cannot be written would be tried
    // forever.
    for (uint64_t counter = 0;; ++counter) {
        const std::string name = counter == 0 ? base + ".png" : base + "_" + std::to_string(counter) + ".png";
        const Result<NewFile> made = file_write_new(path_to_utf8(folder / path_from_utf8(name)), content);
        if (!made) return made.error();
        if (*made == NewFile::Written) return name;
    }
}

// Takes the job by reference because a requested copy moves its pixels into the result, leaving
// job.pixels unusable afterwards.
ScreenshotResult screenshot_save(ScreenshotJob& job, const LocalTime& now) {
    ScreenshotResult result;
    // A minimised window has no frame to save; an empty PNG would only look broken.
    if (job.width == 0 || job.height == 0) {
        result.text = failure_text("het venster heeft geen beeld (0 x 0)");
        return result;
    }
    // A folder that cannot be made shows as the write's failure just below.
    (void)dir_create_all(job.folder);
    // Encoding finishes before a file is created, so an encoding failure leaves nothing on disk.
    Result<std::vector<uint8_t>> png = png_encode_rgb(job.pixels, job.width, job.height);
    if (!png) {
        result.text = failure_text(png.error().message);
        return result;
    }
    const Result<std::string> name = screenshot_write_new(job.folder, screenshot_file_base(now), *png);
    if (!name) {
        result.text = failure_text(name.error().message);
        return result;
    }
    result.text = fill_template(lang_lookup("screenshot.success").value_or("Schermafbeelding opgeslagen als %s"),
                                "\u00a7n" + *name + "\u00a7r");
    // Reached only after a successful write; otherwise copy_rgb stays empty, which tells the drain
    // not to copy.
    if (job.copy) {
        result.copy_rgb = std::move(job.pixels);
        result.width = job.width;
        result.height = job.height;
    }
    return result;
}

// job.messages must not be null, as it is dereferenced to deliver the result.
void screenshot_save_thread(ScreenshotJob job) {
    ScreenshotResult result = screenshot_save(job, clock_local_now());
    const std::shared_ptr<ScreenshotMessages> messages = std::move(job.messages);
    // Frees the pixels and the rest of the job before waiting for the lock; the message list was
    // moved out first because this line would drop it.
    job = {};
    const std::lock_guard lock(messages->mutex);
    messages->pending.push_back(std::move(result));
}

void screenshot_start_writer(ScreenshotJob job) {
    // Kept separately because the job is moved away next, and the failure branch still needs
    // somewhere to report.
    const std::shared_ptr<ScreenshotMessages> messages = job.messages;
    // Held through a shared pointer, so copying the lambda does not copy the frame.
    auto shared = std::make_shared<ScreenshotJob>(std::move(job));
    const Result<void> started = thread_start_detached([shared] { screenshot_save_thread(std::move(*shared)); },
                                                       kWriterStack);
    if (!started) {
        const std::lock_guard lock(messages->mutex);
        messages->pending.push_back({failure_text(started.error().message), {}, 0, 0});
    }
}

std::vector<std::string> screenshot_messages_drain(ScreenshotMessages& messages, const ScreenshotCopy& copy) {
    std::vector<ScreenshotResult> taken;
    {
        // The list is swapped out under the lock and handled after it, so a slow clipboard copy
        // does not hold up the writer threads.
        const std::lock_guard lock(messages.mutex);
        taken.swap(messages.pending);
    }
    std::vector<std::string> lines;
    for (ScreenshotResult& result : taken) {
        if (!result.copy_rgb.empty() && copy && copy(result.width, result.height, result.copy_rgb))
            result.text += " (ook gekopieerd)";
        lines.push_back(std::move(result.text));
    }
    return lines;
}
