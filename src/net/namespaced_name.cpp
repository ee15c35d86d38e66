/*
 * Views into the caller's text are shortened by one leading prefix, nothing copied.
 */
#include "net/namespaced_name.h"

std::string_view strip_minecraft_prefix(std::string_view name) {
    constexpr std::string_view prefix = "minecraft:";
    if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
    return name;
}
