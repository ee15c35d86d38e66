// The world map's folder from any bytes: the input is cut into files at "\n\n" (each
// piece's first line its name, made safe as a folder name is), the folder is opened,
// every tile loaded must come back the same from the region bytes it would write, and
// the map image around the first one must follow the image's rule pixel by pixel.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "addons/worldmap_plain_image.h"
#include "addons/worldmap_store.h"
#include "addons/worldmap_view.h"

int worldmap_region_fuzz_one_input(const uint8_t* data, size_t size) {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zarn-worldmap-fuzz-" + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    const std::filesystem::path folder = root / "sp_w" / "d";
    std::filesystem::create_directories(folder);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (int files = 0; !input.empty() && files < 8; ++files) {
        const size_t end = input.find("\n\n");
        const std::string_view piece = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 2);
        const size_t line = piece.find('\n');
        const std::string name = worldmap_folder_name(piece.substr(0, line));
        const std::string_view bytes = line == std::string_view::npos ? std::string_view{} : piece.substr(line + 1);
        std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    WorldMap map;
    map.maps_dir = root;
    map.load_on_this_thread = true;
    worldmap_open(map, "sp:w", "d");
    for (const auto& [key, tile] : map.tiles) {
        const auto x = static_cast<int32_t>(key >> 32), z = static_cast<int32_t>(key & 0xFFFFFFFFu);
        WorldMap copy;
        if (!worldmap_read_region(copy, x >> 5, z >> 5, worldmap_region_bytes(map, x >> 5, z >> 5))) std::abort();
        const WorldMapTile* back = worldmap_tile(copy, x, z);
        if (!back || back->heights != tile.heights) std::abort();
        for (size_t i = 0; i < 256; ++i)
            if (back->colours[i] != (tile.colours[i] & 0xFFFFFFu)) std::abort();
    }
    if (!map.tiles.empty()) {
        const uint64_t key = map.tiles.begin()->first;
        const double x = static_cast<int32_t>(key >> 32) * 16.0, z = static_cast<int32_t>(key & 0xFFFFFFFFu) * 16.0;
        // Near, and far out in a thin strip where image pixels lie 8 blocks apart.
        struct Window {
            float zoom;
            uint32_t width, height;
        };
        for (const Window w : {Window{2, 160, 96}, Window{0.5f, 4096, 16}}) {
            WorldMapView view;
            view.zoom = w.zoom;
            worldmap_view_open(view, x, z);
            worldmap_render_image(view, map, w.width, w.height);
            if (view.pixels != worldmap_plain_image(map, x, z, w.zoom, w.width, w.height).pixels) std::abort();
        }
    }
    std::filesystem::remove_all(root, ignored);
    return 0;
}
