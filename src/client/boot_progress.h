// How far the boot thread is, for the loading screen: the stage value, written and
// read without a lock, and the stage's Dutch name under a mutex. Only the boot thread
// writes; the game thread reads once per loading frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

struct BootProgress {
    std::atomic<uint32_t> stage{0};  // 0 to 1000
    mutable std::mutex mutex;        // guards message only
    std::string message;
};

// The stage goes in first, then the message: for a moment the new stage shows with
// the old message, which nothing depends on.
void boot_set_progress(BootProgress& progress, uint32_t stage, std::string_view message);

uint32_t boot_progress_stage(const BootProgress& progress);
std::string boot_progress_message(const BootProgress& progress);
