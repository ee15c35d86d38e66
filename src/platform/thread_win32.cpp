#include "platform/thread.h"

#include <windows.h>

#include <memory>

#include "platform/os_error.h"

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
