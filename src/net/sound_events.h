// Sound event names by protocol id. Sound packets may name their sound by the id of
// a sound event instead of inline, and no registry the server sends covers those
// ids, so the names of this protocol version are built into the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The name (without "minecraft:") of the sound event with this protocol id, or none
// for a negative id or one past the built-in list. Safe to call from any thread.
std::optional<std::string> sound_event_name(int32_t id);
