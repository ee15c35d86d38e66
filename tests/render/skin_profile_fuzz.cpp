// The textures property and the vendor's lookup reply on random bytes: the first byte
// picks the reader. Every texture id found is one the texture-server rule accepts,
// and a lookup reply answers every player asked about with a valid id or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_agree.h"
#include "foundation/base64.h"
#include "render/cosmetics_worker.h"
#include "render/skin_profile.h"

namespace {

bool plain_id(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

}  // namespace

int skin_profile_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: {
            if (const auto bytes = base64_decode(text); bytes.ok()) agree(bytes.value().size() <= text.size());
            if (const auto textures = profile_textures_json(text)) {
                if (const auto skin = profile_skin(*textures)) agree(plain_id(skin->texture_id));
                if (const auto cape = profile_cape_id(*textures)) agree(plain_id(*cape));
            }
            break;
        }
        case 1:
            if (const auto id = texture_id_from_url(text)) {
                agree(plain_id(*id));
                agree(texture_id_from_url(texture_server_address(*id)) == id);
            }
            break;
        default: {
            const std::vector<Uuid> uuids{{0, 1}, {0x0123456789abcdefULL, 2}, {0, 1}};
            const auto players = cosmetics_lookup_reply(text, uuids);
            agree(players.size() == uuids.size());
            for (size_t i = 0; i < players.size(); ++i) {
                agree(players[i].uuid == uuids[i]);
                if (players[i].cape) agree(cosmetic_id_valid(*players[i].cape));
            }
        }
    }
    return 0;
}
