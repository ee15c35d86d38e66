// The lists that setup makes from the data generator's reports: the text of
// "blocks.txt" from "blocks.json", and of "items.txt" and "entities.txt" from
// registries of "registries.json". The builders write no file; setup writes their
// results once all of them are made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "foundation/json.h"

// The whole "blocks.txt": header, then one line per state ordered by id.
// Errors: "blocks.json heeft een onverwachte vorm", "blocks.json bevat geen blokken".
Result<std::string> setup_write_block_list(const JsonValue& blocks_report);

// The protocol id and the name without "minecraft:" of one registry entry.
std::optional<std::pair<int64_t, std::string>> registries_entry_protocol_id(std::string_view key,
                                                                            const JsonValue& entry);

// The whole "items.txt" or "entities.txt" for the registry key.
// Error: "registries.json bevat geen {}".
Result<std::string> registries_read_ids(const JsonValue& registries, std::string_view registry);
