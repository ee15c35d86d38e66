/*
 * Turns the raw probe result into the facts the launcher shows, and picks a settings preset from
 * them. hardware_probe_thread runs the chain: it probes, converts with hardware_info_from and
 * stores the result in the shared state. hardware_json writes such a record out, and both its main
 * adapter and its preset rest on largest_gpu.
 */
#include "launcher/hardware_info.h"

#include "launcher/state.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

double in_gib(uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(kGiB); }

}  // namespace

HardwareInfo hardware_info_from(const ProbedHardware& probed) {
    HardwareInfo info;
    info.cpu = probed.cpu;
    // A probe that reports 0 cores counts as 4, which keeps that machine below the 8 cores
    // "quality" needs.
    info.cores = probed.cores != 0 ? probed.cores : 4;
    info.ram = probed.ram;
    const auto integrated = [](const ProbedAdapter& a) { return a.vendor == 0x8086 || a.vram < (uint64_t{1} << 29); };
    const auto discrete = [](const ProbedAdapter& a) { return a.vram >= kGiB; };
    for (size_t i = 0; i < probed.adapters.size(); ++i) {
        info.gpus.push_back(GpuInfo{probed.adapters[i].name, probed.adapters[i].vram});
        for (size_t j = 0; j < probed.adapters.size(); ++j) {
            // An Intel adapter with 2 GiB passes both tests, so i != j keeps it from pairing with
            // itself. Intel with 128 MiB beside another adapter with 8 GiB is hybrid.
            if (i != j && integrated(probed.adapters[i]) && discrete(probed.adapters[j])) info.hybrid = true;
        }
    }
    return info;
}

// The pointer leads into info.gpus and holds only while that vector lives unchanged.
const GpuInfo* largest_gpu(const HardwareInfo& info) {
    const GpuInfo* best = nullptr;
    for (const GpuInfo& gpu : info.gpus) {
        if (!best || gpu.vram >= best->vram) best = &gpu;
    }
    return best;
}

std::string_view recommended_preset(const HardwareInfo& info) {
    if (const GpuInfo* gpu = largest_gpu(info)) {
        // 8 GiB of video memory with 6 cores fails here and gets "balanced" from the next test;
        // with 2 GiB both fail and main memory decides.
        if (gpu->vram >= 6 * kGiB && info.cores >= 8) return "quality";
        if (gpu->vram >= 3 * kGiB) return "balanced";
    }
    return info.ram >= 8 * kGiB ? "fps" : "light";
}

JsonValue hardware_json(const HardwareInfo& info) {
    const GpuInfo* gpu = largest_gpu(info);
    JsonArray names;
    for (const GpuInfo& g : info.gpus) names.emplace_back(g.name);
    return JsonValue(JsonObject::from_members({{"gpu", JsonValue(gpu ? gpu->name : std::string("Onbekend"))},
                                               {"vram", JsonValue(gpu ? in_gib(gpu->vram) : 0.0)},
                                               {"gpus", JsonValue(std::move(names))},
                                               {"cpu", JsonValue(info.cpu)},
                                               {"cores", JsonValue(info.cores)},
                                               {"ram", JsonValue(in_gib(info.ram))},
                                               {"hybrid", JsonValue(info.hybrid)},
                                               {"recommended", JsonValue(recommended_preset(info))}}));
}

void hardware_probe_thread(std::shared_ptr<LauncherShared> shared) {
    HardwareInfo info = hardware_info_from(hardware_probe());
    // The lock covers the store and the change notice together; the slow probe is already done by
    // now.
    std::lock_guard lock(shared->mutex);
    shared->state.hardware = std::move(info);
    launcher_state_changed(shared->state);
}
