#include "net/namespaced_name.h"

#include <string_view>

std::string strip_minecraft_namespace(std::string name) {
    constexpr std::string_view prefix = "minecraft:";
    if (name.size() >= prefix.size() && std::string_view(name).substr(0, prefix.size()) == prefix)
        name.erase(0, prefix.size());
    return name;
}
