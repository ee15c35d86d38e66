// A sound bank's world made at test time: object folders holding files under their
// SHA-1, an asset index naming them, and a "sounds.json" among the objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/soundlib_bank.h"
#include "audio/vorbis_reference.h"
#include "foundation/json.h"
#include "foundation/sha.h"

inline std::string sha1_hex_of(std::string_view bytes) {
    const auto digest = sha1_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    std::string hex;
    for (uint8_t b : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct BankWorld {
    SoundFolder folder;
    std::filesystem::path objects = folder.path / "objects";
    JsonObject index_objects;

    // Lists the asset in the index (with its size unless `size` says otherwise) and,
    // when `store` is set, puts its file in the folder.
    std::string add(const std::string& asset, std::string_view bytes, bool store = true,
                    std::optional<JsonValue> size = std::nullopt) {
        const std::string hash = sha1_hex_of(bytes);
        JsonObject entry;
        entry.insert_or_assign("hash", hash);
        entry.insert_or_assign("size", size ? *size : JsonValue(static_cast<double>(bytes.size())));
        index_objects.insert_or_assign(asset, std::move(entry));
        if (store) write_bytes(object_file_path(objects, hash), bytes);
        return hash;
    }
    std::string add_sound(const std::string& sound_name, const std::filesystem::path& ogg, bool store = true) {
        return add(sound_asset_name(sound_name), file_bytes(ogg), store);
    }
    void sounds_json(std::string_view text) { add("minecraft/sounds.json", text); }
    JsonValue index() const {
        JsonObject root;
        root.insert_or_assign("objects", index_objects);
        return root;
    }
    SoundBank bank() const {
        std::optional<SoundBank> bank = soundlib_load_sounds_json(index(), {objects});
        EXPECT_TRUE(bank.has_value());
        return bank ? std::move(*bank) : SoundBank{};
    }
};
