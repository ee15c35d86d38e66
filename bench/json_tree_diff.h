// Compares one of our trees with nlohmann-json's reading of the same data, for the
// benchmarks that time both readers.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "foundation/json.h"

// Where the two trees first differ, as a path such as "/block_entities/3/Items";
// nothing when they hold the same tree. Ours keeps every number as a double, so the
// reference's integers are compared as the double they become.
inline std::optional<std::string> json_tree_difference(const JsonValue& ours, const nlohmann::json& reference,
                                                       const std::string& path = "") {
    const std::string at = path.empty() ? "/" : path;
    switch (reference.type()) {
        case nlohmann::json::value_t::null:
            if (ours.is_null()) return std::nullopt;
            break;
        case nlohmann::json::value_t::boolean:
            if (ours.as_bool() == reference.get<bool>()) return std::nullopt;
            break;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            if (ours.as_number() == reference.get<double>()) return std::nullopt;
            break;
        case nlohmann::json::value_t::string:
            if (ours.is_string() && *ours.as_string() == reference.get_ref<const std::string&>()) return std::nullopt;
            break;
        case nlohmann::json::value_t::array: {
            const JsonArray* items = ours.as_array();
            if (!items || items->size() != reference.size()) break;
            for (size_t i = 0; i < items->size(); ++i)
                if (auto diff = json_tree_difference((*items)[i], reference[i], path + "/" + std::to_string(i)))
                    return diff;
            return std::nullopt;
        }
        case nlohmann::json::value_t::object: {
            const JsonObject* members = ours.as_object();
            if (!members || members->size() != reference.size()) break;
            for (const auto& [key, value] : reference.items()) {
                const JsonValue* mine = members->find(key);
                if (!mine) return path + "/" + key + " (missing)";
                if (auto diff = json_tree_difference(*mine, value, path + "/" + key)) return diff;
            }
            return std::nullopt;
        }
        default:
            break;
    }
    return at;
}
