#include "platform/thread.h"

#include <pthread.h>

#include <memory>

#include "platform/os_error.h"

namespace {

void* thread_entry(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

}  // namespace

Result<void> thread_start_detached(std::function<void()> body, size_t stack_size) {
    pthread_attr_t attributes;
    int code = pthread_attr_init(&attributes);
    if (code != 0) return other_error(os_error_text(code));
    // Detached from the start, so a thread nobody waits for leaves nothing behind.
    code = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (code == 0) code = pthread_attr_setstacksize(&attributes, stack_size);
    if (code != 0) {
        pthread_attr_destroy(&attributes);
        return other_error(os_error_text(code));
    }
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    code = pthread_create(&thread, &attributes, thread_entry, owned.get());
    pthread_attr_destroy(&attributes);
    if (code != 0) return other_error(os_error_text(code));
    owned.release();  // the thread owns it now
    return {};
}

Result<void> thread_start_named(std::string name, std::function<void()> body, size_t stack_size) {
    return thread_start_detached(
        [name = std::move(name), body = std::move(body)]() {
            // The kernel keeps 15 bytes and the terminator; a longer name is cut, not refused.
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
        },
        stack_size);
}
