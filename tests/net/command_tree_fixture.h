// Command trees for the tree and parser tests: a builder for small hand-made trees,
// and the vanilla command set as the committed packet body
// (tests/net/fixtures/command_tree_vanilla.bin, written by
// tests/tools/command_tree_packet.js through the npm minecraft-protocol serializer).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/command_tree.h"
#include "support/test_paths.h"

struct TreeBuilder {
    CommandTree tree;

    TreeBuilder() { tree.nodes.push_back(CommandNode{}); }

    size_t add(size_t parent, CommandNodeKind kind, bool executable) {
        CommandNode node;
        node.kind = std::move(kind);
        node.executable = executable;
        tree.nodes.push_back(std::move(node));
        const size_t index = tree.nodes.size() - 1;
        tree.nodes[parent].children.push_back(index);
        return index;
    }
    size_t literal(size_t parent, std::string name, bool executable = false) {
        return add(parent, {CommandNodeKind::Literal{std::move(name)}}, executable);
    }
    size_t argument(size_t parent, std::string name, std::string parser, bool executable = false,
                    uint32_t string_kind = 0) {
        return add(parent, {CommandNodeKind::Argument{std::move(name), std::move(parser), string_kind}}, executable);
    }
    void redirect(size_t node, size_t target) { tree.nodes[node].redirect = target; }
};

inline std::vector<uint8_t> read_fixture(const std::string& name) {
    std::ifstream file(test_source_dir() + "/tests/net/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The vanilla tree, decoded once for all tests.
inline const CommandTree& vanilla_tree() {
    static const CommandTree tree = [] {
        const std::vector<uint8_t> body = read_fixture("command_tree_vanilla.bin");
        PacketReader reader = packet_reader(body);
        Result<CommandTree> decoded = decode_commands_tree(reader);
        EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error().message);
        return decoded.ok() ? std::move(decoded).value() : CommandTree{};
    }();
    return tree;
}
