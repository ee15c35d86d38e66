// Block-entity data from a server on any input: the bytes (after a first byte that
// picks the block states and the clock) as the JSON data of a sign, a banner and a
// decorated pot side by side. The pass never crashes, emits only finite vertices,
// at most four text runs for each side of the sign, and queues at most one banner
// texture whose key stays bounded however many layers the data lists.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "support/fuzz_agree.h"
#include "render/block_entity_fixture.h"

int block_entity_data_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    auto parsed = json_parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!parsed) return 0;
    BlockEntityScene scene;
    scene.glyphs['w'].advance = 6;
    scene.glyphs['?'].advance = float(pick % 9);
    const char* signs[] = {"oak_sign", "oak_wall_sign", "oak_hanging_sign", "oak_wall_hanging_sign"};
    scene.place({0, 0, 0}, signs[pick & 3], (pick & 4) ? "rotation=x" : "rotation=7,facing=east");
    scene.place({1, 0, 0}, (pick & 8) ? "red_wall_banner" : "red_banner", "rotation=15,facing=north");
    scene.place({2, 0, 0}, "decorated_pot", "facing=west");
    scene.place({3, 0, 0}, "lectern", "has_book=true,facing=up");
    for (int x = 0; x < 3; ++x) scene.data[{x, 0, 0}] = json_clone(parsed.value());
    scene.state.banner_images["banner_base"] = PngImage{std::vector<uint8_t>(2 * 3 * 4, 200), 2, 3};
    scene.state.banner_images["base"] = PngImage{std::vector<uint8_t>(2 * 3 * 4, 100), 2, 3};
    scene.state.pot_wobbles[{2, 0, 0}] = PotWobble{-1e300, uint8_t(pick >> 7)};
    const double clocks[] = {0, std::numeric_limits<double>::quiet_NaN(), 1e300, -7.25};
    scene.clock = clocks[(pick >> 4) & 3];
    scene.partial_tick = 0.5f;
    scene.render();
    for (const EntityVertex& v : scene.vertices)
        agree(std::isfinite(v.position[0]) && std::isfinite(v.position[1]) && std::isfinite(v.position[2]));
    agree(scene.texts.size() <= 8);
    agree(scene.state.pending_textures.size() <= 1);
    for (const PendingTexture& pending : scene.state.pending_textures) agree(pending.key.size() < 64 * 1024);
    return 0;
}
