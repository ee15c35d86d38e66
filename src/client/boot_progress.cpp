#include "client/boot_progress.h"

void boot_set_progress(BootProgress& progress, uint32_t stage, std::string_view message) {
    progress.stage.store(stage, std::memory_order_relaxed);
    std::string copy(message);
    std::lock_guard lock(progress.mutex);
    progress.message.swap(copy);
    // The old message is freed after the lock, in copy's destructor.
}

uint32_t boot_progress_stage(const BootProgress& progress) { return progress.stage.load(std::memory_order_relaxed); }

std::string boot_progress_message(const BootProgress& progress) {
    std::lock_guard lock(progress.mutex);
    return progress.message;
}
