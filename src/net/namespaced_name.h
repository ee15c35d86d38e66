// Namespaced names ("minecraft:stone") as the play packets carry them, shared by the
// play decoders that keep only the part after the vanilla namespace.
#pragma once

#include <string>

// The name without a leading "minecraft:" (sound, tag and stop-sound names);
// "minecraft:" alone becomes empty, every other name stays as it is.
std::string strip_minecraft_namespace(std::string name);
