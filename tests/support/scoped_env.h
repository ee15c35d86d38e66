// Test state that must be put back when a test ends, also on a failed assertion: the
// current folder and environment variables.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/env.h"

// Enters a folder for one test and goes back when it ends.
class CurrentDirGuard {
public:
    explicit CurrentDirGuard(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirGuard() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// Puts a variable back as it was.
class EnvGuard {
public:
    explicit EnvGuard(std::string name) : name_(std::move(name)), old_(env_get(name_)) {}
    ~EnvGuard() {
        if (name_.empty()) return;  // moved from
        if (old_) (void)env_set(name_, *old_);
        else (void)env_unset(name_);
    }
    EnvGuard(EnvGuard&& other) noexcept : name_(std::move(other.name_)), old_(std::move(other.old_)) {
        other.name_.clear();
        other.old_.reset();
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    EnvGuard& operator=(EnvGuard&&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Sets a variable for the guard's lifetime.
inline EnvGuard env_override(const std::string& name, const std::string& value) {
    EnvGuard guard(name);
    (void)env_set(name, value);
    return guard;
}
