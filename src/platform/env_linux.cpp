#include "env.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "os_error.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
        else if (b0 == 0xE0) { need = 2; lo = 0xA0; }
        else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) need = 2;
        else if (b0 == 0xED) { need = 2; hi = 0x9F; }
        else if (b0 == 0xF0) { need = 3; lo = 0x90; }
        else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
        else if (b0 == 0xF4) { need = 3; hi = 0x8F; }
        else return false;
        if (n - i - 1 < need) return false;
        for (size_t k = 1; k <= need; ++k) {
            const auto c = static_cast<uint8_t>(text[i + k]);
            if (c < lo || c > hi) return false;
            lo = 0x80;
            hi = 0xBF;
        }
        i += need + 1;
    }
    return true;
}

bool valid_name(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> env_get(std::string_view name) {
    if (!valid_name(name)) return std::nullopt;
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (!valid_utf8(text)) return std::nullopt;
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
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return other_error(os_error_text(errno));
        buffer.resize(buffer.size() * 2);
    }
}
