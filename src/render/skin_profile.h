// What a player's "textures" profile property says about the skin and cape images,
// and where those images are fetched from and kept. Only the game's own texture
// server is trusted: an address naming anything else is not fetched at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"

inline constexpr std::string_view kTextureServerHost = "textures.minecraft.net";

// The texture id of an address "http://" or "https://", the texture server's host,
// "/texture/", then one or more ASCII letters and digits and nothing else (no port,
// query, fragment, further segment or trailing slash); the scheme and host compare
// byte for byte.
std::optional<std::string> texture_id_from_url(std::string_view url);

// The address a texture id is fetched from: always https.
std::string texture_server_address(std::string_view texture_id);

// The property decoded: base64, then strict UTF-8, then JSON. Nothing on any failure.
std::optional<JsonValue> profile_textures_json(std::string_view property);

struct ProfileSkin {
    std::string texture_id;
    bool slim = false;  // only for the exact model name "slim"
};

// The skin ("SKIN") and cape ("CAPE") of the decoded property, when their address
// passes texture_id_from_url.
std::optional<ProfileSkin> profile_skin(const JsonValue& textures);
std::optional<std::string> profile_cape_id(const JsonValue& textures);

// data_folder / "skins" / the id's first two characters (the whole id when shorter) / id.
std::filesystem::path skin_cache_path(const std::filesystem::path& data_folder, std::string_view texture_id);
