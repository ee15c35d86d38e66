/*
 * Wraps the C library's environment and folder calls, turning their results into optional or
 * Result values. The variable functions check the name first and copy each string_view into a
 * std::string, since the C calls need a closing NUL.
 */
#include "platform/env.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/utf8.h"
#include "platform/os_error.h"

namespace {

// A NUL inside the name would cut it short in the C call, so another variable would be read or
// changed.
bool valid_name(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> env_get(std::string_view name) {
    if (!valid_name(name)) return std::nullopt;
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    // Copied at once, because a later change to the environment may invalidate the pointer.
    std::string text(value);
    if (!text_is_utf8(text)) return std::nullopt;
    return text;
}

Result<void> env_set(std::string_view name, std::string_view value) {
    if (!valid_name(name) || value.find('\0') != std::string_view::npos)
        return other_error("ongeldige omgevingsvariabele: " + std::string(name));
    if (setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0)
        return other_error(os_error_text(errno));
    return {};
}

Result<void> env_unset(std::string_view name) {
    if (!valid_name(name)) return other_error("ongeldige omgevingsvariabele: " + std::string(name));
    if (unsetenv(std::string(name).c_str()) != 0) return other_error(os_error_text(errno));
    return {};
}

Result<std::string> current_dir() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        // ERANGE means the buffer is too small: it doubles from 4096 bytes up to 1 MiB, and then
        // the error is returned.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return other_error(os_error_text(errno));
        buffer.resize(buffer.size() * 2);
    }
}
