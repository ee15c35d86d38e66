#include "platform/hardware_probe.h"

#include "platform/cpu_count.h"

ProbedHardware hardware_probe() {
    ProbedHardware out = hardware_probe_tree("/");
    // The system's own count is what the scheduler uses, also inside a container whose
    // sys folder shows the host.
    if (const uint32_t online = cpu_logical_count()) out.cores = online;
    return out;
}
