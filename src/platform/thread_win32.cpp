#include "platform/thread.h"

#include <windows.h>

#include <memory>

#include "platform/os_error.h"
#include "platform/utf16_win32.h"

namespace {

DWORD WINAPI thread_entry(LPVOID argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}

}  // namespace

Result<void> thread_start_detached(std::function<void()> body, size_t stack_size) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    // The size is what the thread reserves, not what it commits up front.
    HANDLE thread = CreateThread(nullptr, stack_size, thread_entry, owned.get(),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return other_error(os_error_text(static_cast<int>(GetLastError())));
    owned.release();  // the thread owns it now
    // Closing the handle does not stop the thread; it only means nobody will wait for it.
    CloseHandle(thread);
    return {};
}

Result<void> thread_start_named(std::string name, std::function<void()> body, size_t stack_size) {
    return thread_start_detached(
        [name = std::move(name), body = std::move(body)]() {
            // SetThreadDescription exists from Windows 10 1607 on; older systems run unnamed.
            using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
            if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
                auto set = reinterpret_cast<SetDescription>(
                    reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
                if (set != nullptr) set(GetCurrentThread(), utf8_to_wide(name).c_str());
            }
            body();
        },
        stack_size);
}
