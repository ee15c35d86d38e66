// The server's command tree and its suggestions. A placeholder until their decoder
// and parser arrive: node names and the suggestion reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandNode {
    uint8_t flags = 0;
    std::vector<int32_t> children;
    std::string name;
};

struct CommandTree {
    std::vector<CommandNode> nodes;
    int32_t root = 0;
};

struct CommandSuggestions {
    int32_t transaction_id = 0;
    int32_t start = 0;
    int32_t length = 0;
    std::vector<std::string> matches;
};
