// What the block-entity pass hands each kind's drawing: the block, its light and its
// place, and the frame's output lists. Shared by the pass's files only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/block_entity_pass.h"

struct BlockEntityDraw {
    BlockEntityState& state;
    const BlockEntityFrame& frame;
    BlockPosition position;
    uint16_t state_id = 0;
    uint32_t colour = 0xFFFFFFFF;      // the block's light, RGBA8
    std::array<float, 3> light{};      // the same, unscaled
    Mat4 base{};                       // to the block's corner, relative to the origin
    std::vector<EntityVertex>& vertices;
    std::vector<WorldTextRun>& texts;

    std::optional<std::string_view> property(std::string_view key) const;
    std::optional<EntityTextureRef> texture(const std::string& path) const;
    const JsonValue* data() const;
};

void draw_banner(const BlockEntityDraw& d, std::string_view colour, bool wall);
void draw_sign_text(const BlockEntityDraw& d, const BlockEntityKind& kind);
void draw_skull(const BlockEntityDraw& d, std::string_view head, bool wall);
void draw_bell(const BlockEntityDraw& d);
void draw_enchanting_book(const BlockEntityDraw& d);
void draw_lectern_book(const BlockEntityDraw& d);
void draw_decorated_pot(const BlockEntityDraw& d);
