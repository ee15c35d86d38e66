// What the computer has for the game: its graphics adapters with their own video
// memory, the processor's name and count, and the physical memory. Gathered once,
// off any lock: an adapter query may take a while.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ProbedAdapter {
    std::string name;
    uint64_t vram = 0;    // dedicated video memory in bytes; 0 when not known
    uint32_t vendor = 0;  // the PCI vendor id
};

struct ProbedHardware {
    std::vector<ProbedAdapter> adapters;  // hardware adapters only, in enumeration order
    std::string cpu;                      // empty when unknown
    uint64_t cores = 0;                   // logical processors; never 0
    uint64_t ram = 0;                     // total physical memory in bytes; 0 when unknown
};

// This computer, through the operating system's own queries.
ProbedHardware hardware_probe();

// The Linux view below a root folder ("/" for this computer, a fixture tree in tests):
// the cards of sys/class/drm with their vendor, device and mem_info_vram_total, named
// from the system's pci.ids where it has them, "model name" of proc/cpuinfo, the online
// processors of sys/devices/system/cpu/online and MemTotal of proc/meminfo. Reads files
// only, so it runs the same on every system.
ProbedHardware hardware_probe_tree(const std::filesystem::path& root);
