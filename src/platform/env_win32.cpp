#include "platform/env.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform/os_error.h"
#include "platform/utf16_win32.h"

namespace {

std::optional<std::wstring> wide_name(std::string_view name) {
    if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
    return utf8_to_wide_exact(name);
}

Error bad_variable(std::string_view name) {
    return other_error("ongeldige omgevingsvariabele: " + std::string(name));
}

// The system's copy of the environment is what children get; the C runtime keeps a
// second copy that std::getenv reads. Both are changed so the two never disagree.
Result<void> put(const std::wstring& name, const wchar_t* value) {
    // The runtime cannot hold an empty value: it removes the variable, from the
    // system's copy too, so it goes first and the system's copy is set after it.
    _wputenv_s(name.c_str(), value == nullptr ? L"" : value);
    if (!SetEnvironmentVariableW(name.c_str(), value)) {
        const DWORD code = GetLastError();
        if (value != nullptr || code != ERROR_ENVVAR_NOT_FOUND)
            return other_error(os_error_text(static_cast<int>(code)));
    }
    return {};
}

}  // namespace

std::optional<std::string> env_get(std::string_view name) {
    auto wide = wide_name(name);
    if (!wide) return std::nullopt;
    std::vector<wchar_t> buffer(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(wide->c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < buffer.size()) return wide_to_utf8(std::wstring_view(buffer.data(), length));
        buffer.resize(length);
    }
}

Result<void> env_set(std::string_view name, std::string_view value) {
    auto wide = wide_name(name);
    if (!wide || value.find('\0') != std::string_view::npos) return bad_variable(name);
    // A value that is not UTF-8 is stored so that it reads back as not set, as it
    // does where the environment holds bytes.
    const std::wstring wide_value = utf8_to_wide(value, BadUtf8::Escape);
    return put(*wide, wide_value.c_str());
}

Result<void> env_unset(std::string_view name) {
    auto wide = wide_name(name);
    if (!wide) return bad_variable(name);
    return put(*wide, nullptr);
}

Result<std::string> current_dir() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return other_error(os_error_text(static_cast<int>(GetLastError())));
        if (length < buffer.size()) {
            auto text = wide_to_utf8(std::wstring_view(buffer.data(), length));
            if (!text) return other_error(os_error_text(ERROR_NO_UNICODE_TRANSLATION));
            return std::move(*text);
        }
        buffer.resize(length);
    }
}
