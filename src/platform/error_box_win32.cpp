#include "platform/error_box.h"

#include <windows.h>

#include "platform/utf16_win32.h"

void platform_error_box(std::string_view caption, std::string_view message) {
    const std::wstring text = utf8_to_wide(message);
    const std::wstring title = utf8_to_wide(caption);
    // No owner window: the roles that use it fail before they have one.
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}
