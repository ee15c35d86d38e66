/*
 * Turns an entity's kind name, synced data and baby state into the model layers, textures, tints
 * and scale to draw it with. mobs_render is the entry: it tries groups of kinds in turn, and the
 * first helper that knows the name gives the look, while a name none of them knows gets paths
 * built from the name itself. The helpers share two naming rules, a model key that falls back to
 * the adult form and a texture path that takes a suffix for babies. Kinds with registry variants
 * use default textures until variant_registries_put has stored their registry.
 */
#include "render/mob_appearance.h"

#include <algorithm>

#include "net/namespaced_name.h"
#include "render/mob_data_index.h"
#include "render/model_store.h"

// The position in this table is the synced colour number, so the order must not change: dye_tint
// reads the rgb at that index and shulker_texture builds a file name from the name at it.
const std::array<DyeColor, 16> kDyeColors{{{"white", 0xF9FFFE},
                                          {"orange", 0xF9801D},
                                          {"magenta", 0xC74EBD},
                                          {"light_blue", 0x3AB3DA},
                                          {"yellow", 0xFED83D},
                                          {"lime", 0x80C71F},
                                          {"pink", 0xF38BAA},
                                          {"gray", 0x474F52},
                                          {"light_gray", 0x9D9D97},
                                          {"cyan", 0x169C9C},
                                          {"purple", 0x8932B8},
                                          {"blue", 0x3C44AA},
                                          {"brown", 0x835432},
                                          {"green", 0x5E7C16},
                                          {"red", 0xB02E26},
                                          {"black", 0x1D1D21}}};

namespace {

// The pieces are views and are copied here, so temporaries such as a std::to_string result may be
// passed straight in the call.
std::string join_text(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

std::array<float, 3> dye_tint(int32_t index) {
    // The mask keeps every number inside the table: 17 wraps to 1, orange, and -1 to 15, black.
    // Orange, 0xF9801D, splits into 249, 128 and 29, which gives about 0.98, 0.50 and 0.11.
    const uint32_t rgb = kDyeColors[size_t(index) & 15].rgb;
    return {float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f};
}

// The word at a synced number, or the fallback when the number is outside the list.
template <size_t N>
std::string_view word_at(const std::array<std::string_view, N>& words, int32_t number, std::string_view fallback) {
    // The sign is tested first, since a negative number cast to size_t would turn into a huge
    // index.
    return number >= 0 && size_t(number) < N ? words[size_t(number)] : fallback;
}

// The base of nearly every look here: callers that need more layers or a computed scale add them
// to the returned value.
MobAppearance one_layer(std::string model, std::string texture, float scale = 1.0f) {
    MobAppearance look;
    look.layers.push_back(MobLayer{std::move(model), std::move(texture)});
    look.scale = scale;
    return look;
}

// A kind whose layer may have a baby form and whose texture takes "_baby" for a baby.
MobAppearance baby_form(std::string_view kind, bool baby, std::string_view texture) {
    // The two halves differ when no baby model exists: the key falls back to the adult layer, but
    // the texture still takes the suffix. mob_single_layer is the variant that keeps both in step.
    return one_layer(mob_model_key(kind, baby), baby_texture(texture, baby));
}

// Takes its own copy to edit, so the registry's string stays untouched. A name from another
// namespace keeps its prefix.
std::string drop_minecraft_prefix(std::string text) {
    constexpr std::string_view kPrefix = "minecraft:";
    if (text.starts_with(kPrefix)) text.erase(0, kPrefix.size());
    return text;
}

// A null at any step ends the lookup with null, so callers need one test. The result points into
// the JSON value and must be copied before that value goes away.
const std::string* data_string(const JsonValue& data, std::string_view member) {
    const JsonObject* object = data.as_object();
    const JsonValue* value = object ? object->find(member) : nullptr;
    return value ? value->as_string() : nullptr;
}

// A kind whose look comes from its variant registry, with a model base of its own.
MobAppearance registry_kind(const Entity& entity, const VariantRegistries& registries, bool baby,
                            std::string_view kind, uint8_t index, std::string_view registry) {
    const int32_t variant = entity_data_get_int(entity, index);
    // A registry model other than "normal" goes in front of the kind: "cold" for a pig gives the
    // base "cold_pig". A missing entry or model field leaves the plain kind.
    std::string base = std::string(kind);
    if (std::optional<std::string> model = variant_model_field(registries, registry, variant); model && *model != "normal")
        base = join_text({*model, "_", kind});
    // The baby suffix is added here because variant_texture returns its default path unchanged.
    const std::string fallback = baby_texture(join_text({"entity/", kind, "/", kind, "_temperate"}), baby);
    return one_layer(mob_model_key(base, baby), variant_texture(registries, registry, variant, baby, fallback));
}

MobAppearance wolf_look(const Entity& entity, const VariantRegistries& registries, bool baby) {
    const bool tame = entity_data_has_bits(entity, 18, 0x04);
    const bool angry = entity_data_long_positive(entity, 22);
    // Anger wins over tameness, so a tame wolf that is angry uses the angry texture.
    // wolf_default_texture keeps the same order.
    const std::string_view state = angry ? "angry" : tame ? "tame" : "wild";
    std::optional<std::string> texture;
    if (const VariantEntry* entry = variant_registry_entry(registries, "wolf_variant", entity_data_get_int(entity, 23)))
        texture = wolf_variant_asset(*entry, baby, state);
    // The default covers both an unknown variant number and an entry that lacks the asset for this
    // state or age.
    return one_layer(mob_model_key("wolf", baby), texture ? *texture : wolf_default_texture(angry, tame, baby));
}

MobAppearance sheep_look(const Entity& entity, bool baby) {
    // One number holds two things: the low four bits are the wool colour and bit 0x10 takes the
    // wool away. So 0x0E draws red wool over the body, and 0x1E draws the body alone.
    const int32_t v = entity_data_get_int(entity, 18);
    MobAppearance look = baby_form("sheep", baby, "entity/sheep/sheep");
    if ((v & 0x10) == 0)
        look.layers.push_back(MobLayer{baby ? "sheep_baby#wool" : "sheep#wool",
                                       baby_texture("entity/sheep/sheep_wool", baby), dye_tint(v & 15)});
    return look;
}

MobAppearance tropical_fish_look(const Entity& entity) {
    // Four bytes are packed in this number, from the lowest: shape, pattern, body dye, pattern
    // dye. It is unsigned so that the shifts bring in zeros. For example 0x04010201 is the large
    // shape with pattern 3, an orange body and a yellow pattern.
    const uint32_t v = uint32_t(entity_data_get_int(entity, 17));
    const bool large = (v & 0xFF) == 1;
    const std::string_view shape = large ? "tropical_fish_large" : "tropical_fish_small";
    // The texture files use a letter for the shape, and it has to agree with the model chosen
    // above for both layers.
    const std::string_view letter = large ? "b" : "a";
    MobAppearance look;
    look.layers.push_back(
        MobLayer{join_text({shape, "#main"}), join_text({"entity/fish/tropical_", letter}), dye_tint(int32_t(v >> 16 & 15))});
    // Patterns count from 0 in the data and from 1 in the file names, hence the added 1.
    look.layers.push_back(MobLayer{join_text({shape, "#pattern"}),
                                   join_text({"entity/fish/tropical_", letter, "_pattern_", std::to_string((v >> 8 & 0xFF) + 1)}),
                                   dye_tint(int32_t(v >> 24 & 15))});
    return look;
}

MobAppearance horse_look(const Entity& entity, bool baby) {
    static constexpr std::array<std::string_view, 7> kColours{"white", "creamy", "chestnut", "brown",
                                                              "black", "gray",   "darkbrown"};
    static constexpr std::array<std::string_view, 5> kMarkings{"none", "white", "whitefield", "whitedots",
                                                               "blackdots"};
    // The low byte is the coat and the next byte the marking: 0x0203 is a brown horse with
    // "whitefield" markings.
    const int32_t v = entity_data_get_int(entity, 19);
    MobAppearance look =
        baby_form("horse", baby, join_text({"entity/horse/horse_", word_at(kColours, v & 0xFF, "brown")}));
    // Marking 0 means no second layer, and so does a number above 4, which also keeps the index
    // inside kMarkings.
    const int32_t marking = v >> 8 & 0xFF;
    if (marking >= 1 && marking <= 4)
        look.layers.push_back(MobLayer{
            mob_model_key("horse", baby),
            baby_texture(join_text({"entity/horse/horse_markings_", kMarkings[size_t(marking)]}), baby)});
    return look;
}

MobAppearance panda_look(const Entity& entity, bool baby) {
    static constexpr std::array<std::string_view, 7> kGenes{"plain", "lazy",   "worried",   "playful",
                                                            "brown", "weak",   "aggressive"};
    const std::string_view gene = word_at(kGenes, entity_data_get_int(entity, 21), "plain");
    // The baby files put the gene in front, "lazy_panda_baby", while the adult ones put it behind,
    // "panda_lazy". That is why baby_texture cannot build these paths.
    std::string texture = gene == "plain" ? (baby ? "entity/panda/panda_baby" : "entity/panda/panda")
                          : baby          ? join_text({"entity/panda/", gene, "_panda_baby"})
                                          : join_text({"entity/panda/panda_", gene});
    return one_layer(mob_model_key("panda", baby), std::move(texture));
}

// The synced size of a kind that grows, 0 when the kind has none.
int32_t mob_synced_size(const Entity& entity) {
    const std::optional<uint8_t> index = mob_size_index(entity.type_name);
    return index ? entity_data_get_int(entity, *index) : 0;
}

MobAppearance slime_look(const Entity& entity, bool magma) {
    // A size of 0 or less is raised to 1, because the size becomes the scale below and 0 would
    // shrink the mob to nothing.
    const int32_t size = std::max(mob_synced_size(entity), 1);
    MobAppearance look = magma ? one_layer("magma_cube#main", "entity/slime/magmacube")
                               : one_layer("slime#main", "entity/slime/slime");
    // The outer shell shares the body's texture but has its own model layer. It comes after the
    // body in the list.
    if (!magma) look.layers.push_back(MobLayer{"slime#outer", "entity/slime/slime"});
    // A size of 2 gives a scale of 1.998.
    look.scale = float(size) * 0.999f;
    return look;
}

// The look must already have a layer, because the eyes reuse the model of the first one with
// another texture. That model is copied into a local before the push, which may move the stored
// layers.
MobAppearance with_eyes(MobAppearance look, std::string eyes) {
    MobLayer layer{look.layers.front().model, std::move(eyes)};
    layer.emissive = true;
    look.layers.push_back(std::move(layer));
    return look;
}

// The looks that a synced number picks a texture word for.
std::optional<MobAppearance> word_kind_look(const Entity& entity, std::string_view kind, bool baby) {
    if (kind == "llama" || kind == "trader_llama") {
        static constexpr std::array<std::string_view, 4> kWords{"creamy", "white", "brown", "gray"};
        // Both kinds share the llama textures, while the kind passed on still gives each its own
        // model key.
        return baby_form(kind, baby,
                         join_text({"entity/llama/llama_", word_at(kWords, entity_data_get_int(entity, 21), "creamy")}));
    }
    if (kind == "axolotl") {
        static constexpr std::array<std::string_view, 5> kWords{"lucy", "wild", "gold", "cyan", "blue"};
        return baby_form(kind, baby,
                         join_text({"entity/axolotl/axolotl_", word_at(kWords, entity_data_get_int(entity, 18), "lucy")}));
    }
    if (kind == "parrot") {
        static constexpr std::array<std::string_view, 5> kWords{"red_blue", "blue", "green", "yellow_blue", "grey"};
        // The baby flag is not used for parrots, so a baby gets the same model and texture.
        return one_layer("parrot#main", join_text({"entity/parrot/parrot_", word_at(kWords, entity_data_get_int(entity, 20), "red_blue")}));
    }
    if (kind == "mooshroom") {
        const bool brown = entity_data_get_int(entity, 18) == 1;
        return baby_form(kind, baby, brown ? "entity/cow/mooshroom_brown" : "entity/cow/mooshroom_red");
    }
    if (kind == "rabbit") {
        static constexpr std::array<std::string_view, 6> kWords{"brown", "white", "black", "white_splotched", "gold",
                                                                "salt"};
        const int32_t v = entity_data_get_int(entity, 18);
        // 99 lies outside the word list, so it is tested first; otherwise word_at would turn it
        // into "brown".
        const std::string_view word = v == 99 ? "caerbannog" : word_at(kWords, v, "brown");
        return baby_form(kind, baby, join_text({"entity/rabbit/rabbit_", word}));
    }
    if (kind == "horse") return horse_look(entity, baby);
    if (kind == "panda") return panda_look(entity, baby);
    // The suffixes add up in a fixed order that the file names depend on: a sleeping snow fox that
    // is a baby ends as "fox_snow_sleep_baby".
    if (kind == "fox")
        return baby_form(kind, baby,
                         join_text({"entity/fox/fox", (entity_data_get_int(entity, 18) == 1 ? "_snow" : ""), (entity_data_has_bits(entity, 19, 0x20) ? "_sleep" : "")}));
    // Same scheme as the fox, with anger before nectar: "bee_angry_nectar", then "_baby" if
    // needed.
    if (kind == "bee")
        return baby_form(kind, baby,
                         join_text({"entity/bee/bee", (entity_data_long_positive(entity, 19) ? "_angry" : ""), (entity_data_has_bits(entity, 18, 0x08) ? "_nectar" : "")}));
    if (kind == "sheep") return sheep_look(entity, baby);
    if (kind == "tropical_fish") return tropical_fish_look(entity);
    return std::nullopt;
}

bool one_of(std::string_view kind, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), kind) != names.end();
}

// Families whose texture path holds the kind's own name.
std::optional<MobAppearance> family_look(const Entity& entity, std::string_view kind, bool baby) {
    if (one_of(kind, {"zombie", "husk", "drowned"})) {
        MobAppearance look = baby_form(kind, baby, join_text({"entity/zombie/", kind}));
        // The outer layer's baby key is written out directly, without the check for an existing
        // layer that mob_model_key makes for the body.
        if (kind == "drowned")
            look.layers.push_back(MobLayer{baby ? "drowned_baby#outer" : "drowned#outer",
                                           baby_texture("entity/zombie/drowned_outer_layer", baby)});
        return look;
    }
    if (one_of(kind, {"zombie_villager", "villager", "wandering_trader"}))
        return baby_form(kind, baby, join_text({"entity/", kind, "/", kind}));
    if (one_of(kind, {"piglin", "piglin_brute", "zombified_piglin"}))
        return baby_form(kind, baby, join_text({"entity/piglin/", kind}));
    if (one_of(kind, {"hoglin", "zoglin"})) return baby_form(kind, baby, join_text({"entity/hoglin/", kind}));
    if (one_of(kind, {"squid", "glow_squid"})) return baby_form(kind, baby, join_text({"entity/squid/", kind}));
    // These share the horse texture folder but use their own names in it, unlike the skeleton and
    // zombie horses below, whose files are named "horse_" plus a word.
    if (one_of(kind, {"donkey", "mule"})) return baby_form(kind, baby, join_text({"entity/horse/", kind}));
    if (kind == "skeleton_horse") return baby_form(kind, baby, "entity/horse/horse_skeleton");
    if (kind == "zombie_horse") return baby_form(kind, baby, "entity/horse/horse_zombie");
    // These kinds are drawn in the adult form whatever the baby flag says, as are the skeletons
    // and spiders below.
    if (one_of(kind, {"vex", "ravager", "evoker", "vindicator", "illusioner", "pillager"}))
        return one_layer(join_text({kind, "#main"}), join_text({"entity/illager/", kind}));
    if (one_of(kind, {"skeleton", "stray", "bogged", "parched"})) {
        MobAppearance look = one_layer(join_text({kind, "#main"}), join_text({"entity/skeleton/", kind}));
        // Of the four kinds, these two have a second layer, with a texture named by the "_overlay"
        // suffix.
        if (kind == "stray" || kind == "bogged")
            look.layers.push_back(
                MobLayer{join_text({kind, "#outer"}), join_text({"entity/skeleton/", kind, "_overlay"})});
        return look;
    }
    if (kind == "wither_skeleton") return one_layer("wither_skeleton#main", "entity/skeleton/wither_skeleton", 1.2f);
    if (kind == "spider") return with_eyes(one_layer("spider#main", "entity/spider/spider"), "entity/spider/spider_eyes");
    // The cave spider has its own body texture and a smaller scale but borrows the spider's eye
    // texture.
    if (kind == "cave_spider")
        return with_eyes(one_layer("cave_spider#main", "entity/spider/cave_spider", 0.7f), "entity/spider/spider_eyes");
    if (kind == "cod") return one_layer("cod#main", "entity/fish/cod");
    if (kind == "salmon") {
        const int32_t size = entity_data_get_int(entity, 17);
        // 0 and 2 are the special sizes; any other number, including one out of range, gets the
        // ordinary model.
        return one_layer(size == 0 ? "salmon_small#main" : size == 2 ? "salmon_large#main" : "salmon#main",
                         "entity/fish/salmon");
    }
    if (kind == "pufferfish") {
        const int32_t size = entity_data_get_int(entity, 17);
        // Here the last case is the catch-all, so a number outside 0 to 2 shows the fully puffed
        // model.
        return one_layer(size == 0   ? "pufferfish_small#main"
                         : size == 1 ? "pufferfish_medium#main"
                                     : "pufferfish_big#main",
                         "entity/fish/pufferfish");
    }
    return std::nullopt;
}

// Kinds whose texture path, scale or layers do not follow from the name by one of the shared
// rules, so each is spelled out.
std::optional<MobAppearance> fixed_look(const Entity& entity, std::string_view kind, bool baby) {
    if (kind == "creeper") return one_layer("creeper#main", "entity/creeper/creeper");
    if (kind == "tadpole") return one_layer("tadpole#main", "entity/tadpole/tadpole");
    if (kind == "ender_dragon") return one_layer("ender_dragon#main", "entity/enderdragon/dragon");
    if (kind == "wither") return one_layer("wither#main", "entity/wither/wither", 2.0f);
    // A giant uses the zombie's texture on its own model, at six times the size.
    if (kind == "giant") return one_layer("giant#main", "entity/zombie/zombie", 6.0f);
    if (kind == "guardian") return one_layer("guardian#main", "entity/guardian/guardian");
    // The elder reuses the guardian's model and differs in texture and scale.
    if (kind == "elder_guardian") return one_layer("guardian#main", "entity/guardian/guardian_elder", 2.35f);
    if (kind == "armor_stand")
        return one_layer(entity_data_has_bits(entity, 15, 0x01) ? "armor_stand_small#main" : "armor_stand#main",
                         "entity/armorstand/armorstand");
    if (kind == "ghast")
        return one_layer("ghast#main",
                         entity_data_get_flag(entity, 16) ? "entity/ghast/ghast_shooting" : "entity/ghast/ghast", 4.5f);
    if (kind == "happy_ghast") {
        MobAppearance look = baby_form(kind, baby, "entity/ghast/happy_ghast");
        // baby_form leaves the scale at 1, so both ages set theirs afterwards.
        look.scale = baby ? 0.2375f : 4.0f;
        return look;
    }
    // The baby texture has a name of its own, "snifflet", so the suffix rule is bypassed for the
    // texture but kept for the model.
    if (kind == "sniffer")
        return one_layer(mob_model_key(kind, baby), baby ? "entity/sniffer/snifflet" : "entity/sniffer/sniffer");
    if (kind == "polar_bear") return baby_form(kind, baby, "entity/bear/polarbear");
    if (kind == "ocelot") return baby_form(kind, baby, "entity/cat/ocelot");
    if (kind == "shulker") return one_layer("shulker#main", shulker_texture(entity_data_get_int(entity, 18)));
    if (kind == "enderman")
        return with_eyes(one_layer("enderman#main", "entity/enderman/enderman"), "entity/enderman/enderman_eyes");
    if (kind == "phantom") {
        MobAppearance look =
            with_eyes(one_layer("phantom#main", "entity/phantom/phantom"), "entity/phantom/phantom_eyes");
        // Size 0 keeps the scale at 1, and each step adds 0.15, so size 4 gives 1.6. The scale
        // belongs to the whole look, so the eyes grow with the body.
        look.scale = 1.0f + 0.15f * float(mob_synced_size(entity));
        return look;
    }
    if (kind == "slime" || kind == "magma_cube") return slime_look(entity, kind == "magma_cube");
    return std::nullopt;
}

std::optional<MobAppearance> variant_look(const Entity& entity, const VariantRegistries& registries,
                                          std::string_view kind, bool baby) {
    if (kind == "cat")
        return one_layer(mob_model_key("cat", baby),
                         variant_texture(registries, "cat_variant", entity_data_get_int(entity, 20), baby,
                                         baby_texture("entity/cat/cat_tabby", baby)));
    // Passing false for baby keeps variant_texture from looking for a baby asset or adding the
    // suffix.
    if (kind == "frog")
        return one_layer("frog#main", variant_texture(registries, "frog_variant", entity_data_get_int(entity, 18),
                                                      false, "entity/frog/frog_temperate"));
    // The number is the index of the synced variant in the entity's data, which differs between
    // kinds: 19 for the pig, 18 for the cow and the chicken.
    if (kind == "pig") return registry_kind(entity, registries, baby, "pig", 19, "pig_variant");
    if (kind == "cow") return registry_kind(entity, registries, baby, "cow", 18, "cow_variant");
    if (kind == "chicken") return registry_kind(entity, registries, baby, "chicken", 18, "chicken_variant");
    if (kind == "wolf") return wolf_look(entity, registries, baby);
    return std::nullopt;
}

// Kinds that need no synced data: their texture is the name used twice, as in "entity/bat/bat".
bool plain_kind(std::string_view kind) {
    return one_of(kind, {"allay", "armadillo", "bat", "blaze", "breeze", "camel", "creaking", "dolphin", "endermite",
                         "goat", "iron_golem", "silverfish", "snow_golem", "strider", "turtle", "warden", "witch"});
}

}  // namespace

void variant_registries_put(VariantRegistries& registries, VariantRegistry registry) {
    // A registry sent again under the same name replaces the old list whole, with no merging.
    // Pointers that variant_registry_entry gave out for the old entries must not be used after
    // this.
    registries.insert_or_assign(std::move(registry.name), std::move(registry.entries));
}

std::string mob_model_key(std::string_view kind, bool baby) {
    if (baby) {
        // The baby layer is used if the model store has it; otherwise the adult key is returned,
        // without a check that this one exists.
        std::string key = join_text({kind, "_baby#main"});
        if (model_layer_exists(key)) return key;
    }
    return join_text({kind, "#main"});
}

std::string baby_texture(std::string_view path, bool baby) {
    return baby ? join_text({path, "_baby"}) : std::string(path);
}

MobAppearance mob_single_layer(std::string_view kind, bool baby, std::string_view path) {
    // The texture follows the model: with no baby layer, a baby gets the adult texture as well,
    // since a baby texture need not fit the adult model.
    const bool baby_layer = baby && model_layer_exists(join_text({kind, "_baby#main"}));
    return one_layer(mob_model_key(kind, baby), baby_texture(path, baby_layer));
}

const VariantEntry* variant_registry_entry(const VariantRegistries& registries, std::string_view registry,
                                           int32_t index) {
    const auto found = registries.find(registry);
    // An unknown registry, a negative index and one past the end all give null, which callers
    // treat as "use the default". The synced number is the position in the stored list, so the
    // order of the entries matters.
    if (found == registries.end() || index < 0 || size_t(index) >= found->second.size()) return nullptr;
    return &found->second[size_t(index)];
}

std::optional<std::string> variant_model_field(const VariantRegistries& registries, std::string_view registry,
                                               int32_t index) {
    const VariantEntry* entry = variant_registry_entry(registries, registry, index);
    const std::string* model = entry ? data_string(entry->data, "model") : nullptr;
    if (!model) return std::nullopt;
    // Returns a copy, so the result does not depend on the registry staying in place.
    return *model;
}

std::string variant_texture(const VariantRegistries& registries, std::string_view registry, int32_t index,
                            bool baby, std::string_view default_path) {
    const VariantEntry* entry = variant_registry_entry(registries, registry, index);
    if (!entry) return std::string(default_path);
    // Three sources are tried in turn: the baby asset for a baby, then the general asset, then a
    // path made from the entry's name. A baby whose entry has just "asset_id" gets that path as it
    // stands, without a suffix.
    const std::string* asset = baby ? data_string(entry->data, "baby_asset_id") : nullptr;
    if (!asset) asset = data_string(entry->data, "asset_id");
    if (asset) return drop_minecraft_prefix(*asset);
    std::string_view short_name = registry;
    // The 8 is the length of "_variant". For "cow_variant" and an entry "minecraft:cold" the path
    // becomes "entity/cow/cow_cold", plus "_baby" for a baby.
    if (short_name.ends_with("_variant")) short_name.remove_suffix(8);
    return join_text({"entity/", short_name, "/", short_name, "_", drop_minecraft_prefix(entry->name), (baby ? "_baby" : "")});
}

std::optional<std::string> wolf_variant_asset(const VariantEntry& entry, bool baby, std::string_view state) {
    const JsonObject* data = entry.data.as_object();
    // A wolf entry holds one asset per state, in separate objects for adults and babies. A baby
    // without "baby_assets" does not fall back to the adult ones; the empty result sends wolf_look
    // to its default.
    const JsonValue* assets = data ? data->find(baby ? "baby_assets" : "assets") : nullptr;
    const std::string* asset = assets ? data_string(*assets, state) : nullptr;
    if (!asset) return std::nullopt;
    return std::string(strip_minecraft_prefix(*asset));
}

std::string wolf_default_texture(bool angry, bool tame, bool baby) {
    return baby_texture(angry ? "entity/wolf/wolf_angry" : tame ? "entity/wolf/wolf_tame" : "entity/wolf/wolf", baby);
}

// The same naming as in registry_kind: "normal" is the plain kind and "cold" gives "cold_pig".
std::string pig_model_base(std::string model) { return model == "normal" ? "pig" : model + "_pig"; }
std::string chicken_model_base(std::string model) { return model == "normal" ? "chicken" : model + "_chicken"; }

std::string shulker_texture(int32_t colour) {
    // Any number outside the dye table means an undyed shulker, so the range is checked here
    // instead of wrapped as in dye_tint: 14 gives "shulker_red" and 16 the plain texture.
    if (colour < 0 || colour > 15) return "entity/shulker/shulker";
    return join_text({"entity/shulker/shulker_", kDyeColors[size_t(colour)].name});
}

std::optional<MobAppearance> mobs_render(const Entity& entity, const VariantRegistries& registries, bool baby) {
    const std::string_view kind = entity.type_name;
    // The names the groups below compare against are 3 to 16 characters long, from "bat" to
    // "zombified_piglin". A longer or shorter name skips the comparisons; adding a kind outside
    // this range means widening it.
    if (kind.size() >= 3 && kind.size() <= 16) {
        // Plain kinds return here without the check for a main model layer that the last step
        // makes for other names.
        if (plain_kind(kind)) return mob_single_layer(kind, baby, join_text({"entity/", kind, "/", kind}));
        if (auto look = fixed_look(entity, kind, baby)) return look;
        if (auto look = family_look(entity, kind, baby)) return look;
        if (auto look = word_kind_look(entity, kind, baby)) return look;
        if (auto look = variant_look(entity, registries, kind, baby)) return look;
    }
    // A name no group knows is still drawn if the model store has its main layer, with the texture
    // path guessed from the name. Otherwise the empty result tells the caller there is no look for
    // this entity.
    if (kind.empty() || !model_layer_exists(join_text({kind, "#main"}))) return std::nullopt;
    return mob_single_layer(kind, baby, join_text({"entity/", kind, "/", kind}));
}
