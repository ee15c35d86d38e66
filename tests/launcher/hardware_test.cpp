/*
 * Checks the path from raw machine data to the advice shown in the launcher. A probe reads
 * adapters, processor and memory, hardware_info_from condenses them, and recommended_preset and
 * hardware_json turn that into a preset and the values to display. The tree tests lay out small
 * imitations of the Linux sys, proc and usr folders and probe those, so their expected values are
 * fixed. The table test skips the probe and fills its result by hand to reach the exact
 * boundaries. A last test asks the real machine and can therefore check only general properties.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "launcher/hardware_info.h"
#include "platform/hardware_probe.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

class ProbeTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Joins a random number with the test's name, so tests running side by side do not share a
        // tree.
        root_ = fs::temp_directory_path() / ("zarn-probe-" + std::to_string(std::random_device{}()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only clears the path; put creates folders as needed, and the empty-tree test makes the
        // root itself.
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // The path must be relative: joining an absolute one to root_ would replace the root and write
    // outside the tree.
    void put(const fs::path& relative, std::string_view text) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    fs::path root_;
};

TEST_F(ProbeTree, CardsProcessorAndMemoryFromTheTree) {
    put("sys/class/drm/card0/device/vendor", "0x8086\n");
    put("sys/class/drm/card0/device/device", "0x9a49\n");
    put("sys/class/drm/card1/device/vendor", "0x1002\n");
    put("sys/class/drm/card1/device/device", "0x73bf\n");
    // Only card1 states its memory. The other two cards have no such file and count as 0 bytes,
    // not as an error.
    put("sys/class/drm/card1/device/mem_info_vram_total", "17163091968\n");
    put("sys/class/drm/card10/device/vendor", "0x10de\n");
    put("sys/class/drm/card10/device/device", "0x1234\n");
    // Outputs of a card and folders without a vendor are no adapters.
    put("sys/class/drm/card1-DP-1/device/vendor", "0x1002\n");
    put("sys/class/drm/renderD128/device/vendor", "0x1002\n");
    // This folder has the form of a card's name but no vendor file, so the name alone does not
    // make an adapter.
    put("sys/class/drm/card2/device/uevent", "");
    // In this format a vendor starts its line, a device has one tab and a subsystem two. The
    // two-tab line must not be taken for a device. Vendor 10de is left out so that card10 needs
    // the fallback name.
    put("usr/share/misc/pci.ids",
        "# comment\n8086  Intel Corporation\n\t9a49  TigerLake-LP GT2 [Iris Xe Graphics]\n"
        "\t\t1028 0a2e  subsystem line\n1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
        "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n");
    // The first model name wins, and the blanks around it go. The second block differs so that
    // taking the last would show.
    put("proc/cpuinfo", "processor\t: 0\nmodel name\t:  AMD Ryzen 7 5800X 8-Core Processor  \nprocessor\t: 1\n"
                        "model name\t: ander\n");
    // Ranges include both ends: 0-3 is four, 6 is one and 8-10 is three, so 8 processors. The two
    // listed in cpuinfo do not decide the count.
    put("sys/devices/system/cpu/online", "0-3,6,8-10\n");
    // MemTotal is not the first line, so it has to be found by name. Its unit is 1024 bytes:
    // 32768000 kB is 33554432000 bytes.
    put("proc/meminfo", "MemFree: 1 kB\nMemTotal:       32768000 kB\n");
    const ProbedHardware probed = hardware_probe_tree(root_);
    ASSERT_EQ(probed.adapters.size(), 3u);
    EXPECT_EQ(probed.adapters[0].name, "Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]");
    EXPECT_EQ(probed.adapters[0].vendor, 0x8086u);
    EXPECT_EQ(probed.adapters[0].vram, 0u);
    EXPECT_EQ(probed.adapters[1].name, "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]");
    EXPECT_EQ(probed.adapters[1].vram, 17163091968u);
    // Without an entry in pci.ids the name is built from the vendor and device numbers in
    // hexadecimal, without their 0x.
    EXPECT_EQ(probed.adapters[2].name, "PCI-apparaat 10de:1234");
    EXPECT_EQ(probed.cpu, "AMD Ryzen 7 5800X 8-Core Processor");
    EXPECT_EQ(probed.cores, 8u);
    EXPECT_EQ(probed.ram, uint64_t{32768000} * 1024);
    const HardwareInfo info = hardware_info_from(probed);
    EXPECT_TRUE(info.hybrid);
    // The card with about 16 GiB decides, although it is neither first nor last in the list.
    EXPECT_EQ(recommended_preset(info), "quality");
}

TEST_F(ProbeTree, AnEmptyTreeGivesNoAdaptersAndTheFallbacks) {
    fs::create_directories(root_);
    const ProbedHardware probed = hardware_probe_tree(root_);
    EXPECT_TRUE(probed.adapters.empty());
    EXPECT_EQ(probed.cpu, "");
    // The count falls back to 4 rather than 0, while unknown memory stays 0, which leads to the
    // lowest advice below.
    EXPECT_EQ(probed.cores, 4u);
    EXPECT_EQ(probed.ram, 0u);
    const JsonValue shown = hardware_json(hardware_info_from(probed));
    EXPECT_EQ(json_index(shown, "gpu").string_or(""), "Onbekend");
    EXPECT_EQ(json_index(shown, "vram").as_number(), std::optional<double>(0.0));
    EXPECT_EQ(json_index(shown, "recommended").string_or(""), "light");
}

TEST(HardwarePreset, TheTableOfAdaptersProcessorsAndMemory) {
    struct Case {
        const char* what;
        std::vector<ProbedAdapter> adapters;
        uint64_t cores;
        uint64_t ram;
        const char* preset;
        bool hybrid;
    };
    // The cases sit on both sides of each boundary. With 16 GiB of memory, a 6 GiB card gives
    // "quality" at 8 processors and "balanced" at 7. A card one byte short of 3 GiB drops from
    // "balanced" to "fps". Without an adapter, one byte below 8 GiB of memory turns "fps" into
    // "light". The Intel card with 8 GiB shows that the vendor does not hold the advice back.
    const Case cases[] = {
        {"no adapter, 8 GiB", {}, 8, 8 * kGiB, "fps", false},
        {"no adapter, a byte less", {}, 8, 8 * kGiB - 1, "light", false},
        {"Intel 128 MiB beside 8 GiB", {{"igpu", 128 * kMiB, 0x8086}, {"dgpu", 8 * kGiB, 0x10de}}, 8, 16 * kGiB,
         "quality", true},
        {"one Intel with 8 GiB", {{"arc", 8 * kGiB, 0x8086}}, 8, 16 * kGiB, "quality", false},
        {"6 GiB, 8 processors", {{"g", 6 * kGiB, 0x10de}}, 8, 16 * kGiB, "quality", false},
        {"6 GiB, 7 processors", {{"g", 6 * kGiB, 0x10de}}, 7, 16 * kGiB, "balanced", false},
        {"3 GiB", {{"g", 3 * kGiB, 0x10de}}, 4, 4 * kGiB, "balanced", false},
        {"3 GiB less a byte, 16 GiB", {{"g", 3 * kGiB - 1, 0x10de}}, 16, 16 * kGiB, "fps", false},
        {"small beside 1 GiB", {{"a", 256 * kMiB, 0x1002}, {"b", kGiB, 0x1002}}, 4, 4 * kGiB, "light", true},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so nothing carries over from the one before.
        ProbedHardware probed;
        probed.adapters = c.adapters;
        probed.cores = c.cores;
        probed.ram = c.ram;
        const HardwareInfo info = hardware_info_from(probed);
        EXPECT_EQ(recommended_preset(info), c.preset) << c.what;
        EXPECT_EQ(info.hybrid, c.hybrid) << c.what;
    }
    // On a tie the later adapter is the one shown.
    ProbedHardware tie;
    tie.adapters = {{"eerste", 4 * kGiB, 1}, {"tweede", 4 * kGiB, 2}};
    tie.cores = 4;
    EXPECT_EQ(json_index(hardware_json(hardware_info_from(tie)), "gpu").string_or(""), "tweede");
    // The shown figure is in GiB, not bytes: 4 * kGiB becomes 4.0.
    EXPECT_EQ(json_index(hardware_json(hardware_info_from(tie)), "vram").as_number(), std::optional<double>(4.0));
}

// The real probe answers on every machine (under Wine through DXGI): a processor count
// at least, and names without surrounding blanks.
TEST(HardwareProbe, ThisComputerAnswers) {
    const ProbedHardware probed = hardware_probe();
    // Only a lower bound can hold on an unknown machine. The adapter list may be empty, in which
    // case the loop checks nothing.
    EXPECT_GE(probed.cores, 1u);
    for (const ProbedAdapter& a : probed.adapters) {
        EXPECT_FALSE(a.name.empty());
        EXPECT_NE(a.name.back(), ' ');
    }
}

}  // namespace
