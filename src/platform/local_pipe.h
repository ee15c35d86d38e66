// Local stream endpoints that another program on the same machine serves by name:
// named pipes on Windows, Unix domain sockets elsewhere. A desktop application that
// offers a local IPC service listens on one; this side only connects, writes whole
// messages and reads exact lengths.
//
// A write to an endpoint whose server has gone fails with an error value, never a
// signal that ends this program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

// An open connection to a local endpoint; closed when the owner goes. Move-only.
class LocalPipe {
public:
    LocalPipe() = default;
    explicit LocalPipe(intptr_t handle) : handle_(handle) {}
    LocalPipe(LocalPipe&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}
    LocalPipe& operator=(LocalPipe&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, kInvalid);
        }
        return *this;
    }
    LocalPipe(const LocalPipe&) = delete;
    LocalPipe& operator=(const LocalPipe&) = delete;
    ~LocalPipe() { close(); }

    bool is_open() const { return handle_ != kInvalid; }
    intptr_t handle() const { return handle_; }
    void close();

    static constexpr intptr_t kInvalid = -1;

private:
    intptr_t handle_ = kInvalid;
};

// Where an endpoint of this name lives: "\\.\pipe\NAME" on Windows; elsewhere NAME in
// $XDG_RUNTIME_DIR, else in $TMPDIR, else in /tmp (an empty variable counts as unset).
std::string local_pipe_path(std::string_view name);

// Connects for reading and writing; the system's error when nobody serves the path.
Result<LocalPipe> local_pipe_open(const std::string& path);

// Writes every byte, repeating after short and interrupted writes.
Result<void> local_pipe_write_all(LocalPipe& pipe, std::span<const uint8_t> bytes);

// Fills the buffer or fails; an end of the stream before that is unexpected_eof().
Result<void> local_pipe_read_exact(LocalPipe& pipe, std::span<uint8_t> out);

// This process's id, as the system shows it.
uint32_t process_current_id();
