// Namespaced names ("minecraft:stone") as packets and registries carry them: the
// vanilla namespace is left off where a name is kept or compared.
#pragma once

#include <string_view>

// The name without a leading "minecraft:" (registry entries, sound, tag and
// stop-sound names); "minecraft:" alone becomes empty, every other name stays as it is.
std::string_view strip_minecraft_prefix(std::string_view name);
