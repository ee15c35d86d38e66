// The skin and cosmetics tests' world: textures properties as servers send them, and
// a scratch data folder with the setup tests' fake curl first on PATH serving the
// texture server and the vendor service from a folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/setup_fixture.h"
#include "platform/env.h"
#include "support/scoped_env.h"
#include "support/test_jar.h"

namespace skin_test {

namespace fs = std::filesystem;

inline std::string encoded(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= uint8_t(bytes[i + 2]);
        const size_t present = std::min<size_t>(3, bytes.size() - i);
        for (size_t k = 0; k < 4; ++k) out += k <= present ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A property naming a skin (and a cape when given) on the texture server.
inline std::string skin_property(const std::string& skin_id, bool slim = false, const std::string& cape_id = "") {
    std::string json = R"({"timestamp":1,"textures":{"SKIN":{"url":"http://textures.minecraft.net/texture/)" + skin_id + "\"";
    if (slim) json += R"(,"metadata":{"model":"slim"})";
    json += "}";
    if (!cape_id.empty()) json += R"(,"CAPE":{"url":"https://textures.minecraft.net/texture/)" + cape_id + "\"}";
    return encoded(json + "}}");
}

inline constexpr const char* kVendorHost = "vendor.test";

struct DownloadWorld {
    fs::path root, data, serve;
    EnvGuard path_guard{"PATH"}, root_guard{"FAKE_CURL_ROOT"}, log_guard{"FAKE_CURL_LOG"};
    EnvGuard data_guard{"ZARN_DATA"};

    explicit DownloadWorld(const std::string& name) : root(setup_test::make_scratch(name)) {
        (void)setup_test::fixture_root();  // made with python3 from PATH, before PATH changes
        data = root / "data";
        serve = root / "serve";
        (void)env_set("PATH", (setup_test::fixture_root() / "bin-curl").string());
        (void)env_set("FAKE_CURL_ROOT", serve.string());
        (void)env_set("FAKE_CURL_LOG", (root / "curl.log").string());
        (void)env_unset("ZARN_DATA");
    }
    ~DownloadWorld() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void serve_texture(const std::string& id, const std::vector<uint8_t>& bytes) const {
        write(serve / "textures.minecraft.net" / "texture" / id, bytes);
    }
    void serve_vendor(const std::string& path, std::string_view bytes) const {
        write(serve / kVendorHost / path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    std::string vendor_base() const { return std::string("https://") + kVendorHost; }
    // One line per curl run, its arguments as a JSON list.
    std::vector<std::string> curl_runs() const {
        std::vector<std::string> runs;
        std::istringstream in(setup_test::read_text(root / "curl.log"));
        for (std::string line; std::getline(in, line);) runs.push_back(line);
        return runs;
    }
    static void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

}  // namespace skin_test
