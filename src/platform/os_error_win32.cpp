/*
 * Asks Windows for the text of an error number, turns it into UTF-8 and appends the number.
 */
#include "platform/os_error.h"

#include <windows.h>

#include "platform/utf16_win32.h"

std::string os_error_text(int code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast; LocalFree must release it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = wide_to_utf8(std::wstring_view(buffer, length)).value_or(std::string());
        LocalFree(buffer);
    }
    // The system's texts end in a line break, which would split the message.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Covers both a code for which the system has no text and a failed conversion.
    if (text.empty()) text = "onbekende systeemfout";
    return text + " (os error " + std::to_string(code) + ")";
}
