#include "platform/cpu_count.h"

#include <windows.h>

uint32_t cpu_logical_count() {
    // Every processor group, so machines with more than 64 logical processors count whole.
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return static_cast<uint32_t>(count);
}
