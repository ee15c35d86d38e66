// The computer's facts as the launcher keeps and shows them, and the settings preset
// that suits them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "platform/hardware_probe.h"

struct GpuInfo {
    std::string name;
    uint64_t vram = 0;
};

struct HardwareInfo {
    std::vector<GpuInfo> gpus;
    std::string cpu;
    uint64_t cores = 0;
    uint64_t ram = 0;
    // An integrated-style adapter (Intel, or under 512 MiB) beside another that is
    // discrete (1 GiB or more): the player may be on the slow one by default.
    bool hybrid = false;
};

HardwareInfo hardware_info_from(const ProbedHardware& probed);

// The adapter with the most video memory; on a tie the later one. Null without any.
const GpuInfo* largest_gpu(const HardwareInfo& info);

// "quality", "balanced", "fps" or "light".
std::string_view recommended_preset(const HardwareInfo& info);

// The state document's "hardware" object.
JsonValue hardware_json(const HardwareInfo& info);

struct LauncherShared;
// Probes once, off the lock, and stores the result in the state.
void hardware_probe_thread(std::shared_ptr<LauncherShared> shared);
