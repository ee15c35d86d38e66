/*
 * Asks sysconf for the online processors, turning its -1 into 0.
 */
#include "platform/cpu_count.h"

#include <unistd.h>

uint32_t cpu_logical_count() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 0;
}
