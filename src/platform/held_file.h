// A file that one process at a time may hold: the operating system keeps the hold for
// the holder and lets it go when the holder's process ends in any way, so a hold left
// by a crashed program never stands in the way. Others may still read the file while
// it is held (the launcher's lock file tells a second start where the first listens).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.h"

// The held file's handle; closing it lets the hold go. Move-only.
class HeldFile {
public:
    HeldFile() = default;
    explicit HeldFile(std::intptr_t handle) : handle_(handle) {}
    HeldFile(HeldFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    bool is_open() const { return handle_ != kInvalid; }
    std::intptr_t handle() const { return handle_; }

    static constexpr std::intptr_t kInvalid = -1;

private:
    std::intptr_t handle_ = kInvalid;
};

// Opens the file (made for the owner alone when it is new) and takes the hold without
// waiting. Nothing when another process holds it. The file at `path` is the held one
// when this returns: a file removed or replaced while the hold was being taken is
// let go and the path tried again.
Result<std::optional<HeldFile>> held_file_try(const std::filesystem::path& path);

// Replaces the held file's content in place (the hold belongs to this file, so it is
// never renamed over). A reader may see it empty or cut for a moment.
Result<void> held_file_write(HeldFile& file, std::string_view bytes);
