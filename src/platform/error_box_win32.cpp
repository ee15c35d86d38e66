#include "platform/error_box.h"

#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/utf16_win32.h"

namespace {

// Standard error sent to a pipe or a file: whoever started the program (a script, a
// test, a shortcut's log) reads the reason there, and may never see the box.
bool error_output_redirected() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD kind = GetFileType(handle);
    return kind == FILE_TYPE_PIPE || kind == FILE_TYPE_DISK;
}

}  // namespace

void platform_error_box(std::string_view caption, std::string_view message) {
    const bool redirected = error_output_redirected();
    if (redirected) console_write(ConsoleStream::Err, std::string(message) + "\n");
    const std::wstring text = utf8_to_wide(message);
    const std::wstring title = utf8_to_wide(caption);
    // No owner window: the roles that use it fail before they have one. A desktop
    // without boxes (a service, no window station) gets the text on standard error.
    if (MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR) == 0 && !redirected)
        console_write(ConsoleStream::Err, std::string(message) + "\n");
}
