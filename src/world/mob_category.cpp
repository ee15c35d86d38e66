/*
 * Answers whether an entity type name is on the hostile or the passive list, using tables built at
 * compile time. The constructor indexes a list by name length, and a lookup compares just the
 * names of the same length. The index depends on the lists being sorted by length, which the
 * static_assert checks.
 */
#include "world/mob_category.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Each list is sorted by name length, so a test looks only at the run of names of its
// own length: one branch on the length, then a few comparisons, no allocation.
constexpr size_t kLongest = 16;

template <size_t N>
struct NameList {
    std::array<std::string_view, N> names;
    // Two extra slots make start[n + 1] valid for n = 16. The uint8_t entries limit a list to 255
    // names.
    std::array<uint8_t, kLongest + 2> start{};  // names of length n: [start[n], start[n + 1])

    constexpr explicit NameList(std::array<std::string_view, N> sorted) : names(sorted) {
        size_t at = 0;
        // In kHostile, start[5] is 2 and start[6] is 8, so the five-letter names are entries 2 to
        // 7.
        for (size_t length = 0; length <= kLongest + 1; ++length) {
            while (at < N && names[at].size() < length) ++at;
            start[length] = static_cast<uint8_t>(at);
        }
    }

    constexpr bool sorted_by_length() const {
        for (size_t i = 1; i < N; ++i) {
            if (names[i].size() < names[i - 1].size()) return false;
        }
        return true;
    }

    constexpr bool contains(std::string_view name) const {
        // Must come before the indexing below. Adding a name longer than 16 characters means
        // raising kLongest, or it is not found.
        if (name.size() > kLongest) return false;
        for (size_t i = start[name.size()]; i < start[name.size() + 1]; ++i) {
            if (names[i] == name) return true;
        }
        return false;
    }
};

// Keep the count in step with the names: too high leaves empty names at the end, which fails the
// sort check, and too low does not compile.
constexpr NameList<41> kHostile{{
    "vex", "husk", "stray", "slime", "witch", "blaze", "ghast", "giant", "zombie", "bogged",
    "spider", "evoker", "hoglin", "zoglin", "warden", "breeze", "wither", "drowned", "creeper",
    "phantom", "ravager", "shulker", "parched", "skeleton", "enderman", "guardian", "pillager",
    "creaking", "endermite", "magma_cube", "silverfish", "vindicator", "illusioner",
    "cave_spider", "piglin_brute", "ender_dragon", "zombie_horse", "elder_guardian",
    "wither_skeleton", "zombie_villager", "zombified_piglin",
}};

constexpr NameList<46> kPassive{{
    "cow", "pig", "cat", "fox", "bat", "bee", "cod", "wolf", "mule", "goat", "frog", "sheep",
    "horse", "llama", "squid", "panda", "allay", "camel", "ocelot", "donkey", "rabbit",
    "parrot", "salmon", "turtle", "piglin", "chicken", "dolphin", "axolotl", "tadpole",
    "strider", "sniffer", "villager", "nautilus", "mooshroom", "armadillo", "iron_golem",
    "snow_golem", "glow_squid", "pufferfish", "polar_bear", "happy_ghast", "trader_llama",
    "copper_golem", "tropical_fish", "skeleton_horse", "wandering_trader",
}};

static_assert(kHostile.sorted_by_length() && kPassive.sorted_by_length());

}  // namespace

bool mob_is_hostile(std::string_view type_name) { return kHostile.contains(type_name); }
bool mob_is_passive(std::string_view type_name) { return kPassive.contains(type_name); }
