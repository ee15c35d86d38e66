// The process environment and the current folder. Values are read at the moment of
// the call; nothing is cached, so a later change by another caller is seen at once.
//
// Setting or removing a variable while another thread reads the environment is a
// race in every C runtime; callers change the environment only before they start
// threads (and tests, which run on one thread).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

// The value of a variable, or nothing when it is missing or its value is not valid
// UTF-8 (such a value cannot be handed on as text, so it counts as not set). An empty
// value is returned as the empty text.
std::optional<std::string> env_get(std::string_view name);

// Fails ("Other") for a name that is empty or holds '=' or a NUL, or a value with a NUL.
Result<void> env_set(std::string_view name, std::string_view value);
Result<void> env_unset(std::string_view name);

// The process's current folder as an absolute path, or the OS error text.
Result<std::string> current_dir();
