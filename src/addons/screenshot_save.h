// Saving one screenshot: a thread of its own encodes the frame, writes it under a name
// made of the local date and time that no other file has, and leaves one result for
// the game, which takes the results once per frame and shows them in the chat.
//
// The copy to the clipboard is the game thread's, since the window that owns the
// clipboard is: a result carries the pixels back when the file was written and a copy
// was asked for, and the game adds " (ook gekopieerd)" only when the copy worked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/clock.h"

struct ScreenshotResult {
    std::string text;               // the chat line, without the copy note
    std::vector<uint8_t> copy_rgb;  // the frame, when it was written and is to be copied
    uint32_t width = 0, height = 0;
};

// Shared by the game and every writer thread; each writer appends exactly one result.
struct ScreenshotMessages {
    std::mutex mutex;
    std::vector<ScreenshotResult> pending;
};

std::shared_ptr<ScreenshotMessages> screenshot_messages_new();

struct ScreenshotJob {
    std::vector<uint8_t> pixels;  // RGB, rows top down, width x height x 3 bytes
    uint32_t width = 0;
    uint32_t height = 0;
    bool copy = false;  // also put the image on the clipboard
    std::shared_ptr<ScreenshotMessages> messages;
    std::filesystem::path folder;  // the data folder's "screenshots", made when missing
};

// "2025-03-07_09.05.41": the base of the file name for that moment.
std::string screenshot_file_base(const LocalTime& time);

// Writes the bytes as base.png, or base_1.png, base_2.png ... when the name is taken;
// choosing a name and creating the file are one step, so two writers in the same
// second never share a file. The result is the name used (without the folder).
Result<std::string> screenshot_write_new(const std::filesystem::path& folder, const std::string& base,
                                         std::span<const uint8_t> bytes);

// Everything the writer thread does but the threading: the result for the job at that
// moment. A frame without pixels (a minimised window) writes nothing and fails.
ScreenshotResult screenshot_save(ScreenshotJob& job, const LocalTime& now);

// The writer thread's body: screenshot_save at the local time, then the result appended.
void screenshot_save_thread(ScreenshotJob job);

// Starts the writer thread; when no thread can be made the failure is appended at once.
void screenshot_start_writer(ScreenshotJob job);

// Copies an image to the clipboard; true when the clipboard took it.
using ScreenshotCopy = std::function<bool(uint32_t width, uint32_t height, std::span<const uint8_t> rgb)>;

// Takes every pending result in order, copying those that carry pixels, and returns the
// chat lines.
std::vector<std::string> screenshot_messages_drain(ScreenshotMessages& messages, const ScreenshotCopy& copy);
