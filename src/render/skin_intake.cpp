/*
 * Passes the players and entities now in the world to the skin and cosmetics clients and moves
 * finished results into the entity textures. Requests go out first, then both result queues are
 * drained. A result either adds a texture layer or only updates which cape a player wears, and the
 * returned flag tells these apart.
 */
#include "render/skin_intake.h"

namespace {

bool cosmetics_result_apply(CosmeticsClient& cosmetics, EntityTextures& textures, CosmeticsResult& result) {
    if (auto* players = std::get_if<CosmeticPlayers>(&result)) {
        for (PlayerCosmetic& player : players->players) {
            // The id must be registered before the next line moves it out of player.cape.
            if (player.cape) cosmetics_register_id(cosmetics, *player.cape);
            textures.player_cosmetics[player.uuid] = std::move(player.cape);
        }
        // Only the lookup map changed, not the texture array, so no upload is due.
        return false;
    }
    if (auto* cosmetic = std::get_if<CosmeticImage>(&result)) {
        const std::optional<EntityTextureRef> added = entity_texture_add_layer(textures, cosmetic->image);
        if (!added) return false;
        textures.cosmetic_textures[cosmetic->id] = *added;
        return true;
    }
    auto& cape = std::get<ProfileCapeImage>(result);
    const std::optional<EntityTextureRef> added = entity_texture_add_layer(textures, cape.image);
    if (!added) return false;
    textures.profile_capes[cape.uuid] = *added;
    return true;
}

}  // namespace

bool skin_intake_frame(SkinsClient& skins, CosmeticsClient& cosmetics, EntityTextures& textures,
                       const EntityStore& store, uint64_t now_nanos) {
    for (const auto& [uuid, entry] : store.players) {
        if (!entry.textures) continue;
        skin_request_from_profile(skins, uuid, *entry.textures);
        cape_request_from_profile(cosmetics, uuid, *entry.textures);
    }
    cosmetics_request_players(cosmetics, store.entities, now_nanos);
    bool changed = false;
    while (std::optional<SkinResult> skin = skins.results.poll())
        if (player_skin_install(textures, skin->uuid, skin->image, skin->slim)) changed = true;
    while (std::optional<CosmeticsResult> result = cosmetics_results_recv(cosmetics))
        if (cosmetics_result_apply(cosmetics, textures, *result)) changed = true;
    return changed;
}
