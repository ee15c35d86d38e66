// An ALSA set-up for tests on machines without a sound card: Debian's alsa.conf plus
// one file of our own whose devices (the default one and "zarn_capture") are the file
// plugin over the null device, so every byte ALSA is given lands in a capture file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

inline constexpr const char* kDebianAlsaConf = "/usr/share/alsa/alsa.conf";

// Writes the configuration into `folder`; the value for ALSA_CONFIG_PATH.
inline std::string write_alsa_capture_config(const std::filesystem::path& folder, const std::filesystem::path& capture) {
    const std::filesystem::path conf = folder / "zarn-alsa-capture.conf";
    const std::string device = "{\n  type file\n  slave.pcm \"null\"\n  file \"" + capture.string() +
                               "\"\n  format \"raw\"\n}\n";
    std::ofstream(conf) << "pcm.!default " << device << "pcm.zarn_capture " << device;
    return std::string(kDebianAlsaConf) + ":" + conf.string();
}
