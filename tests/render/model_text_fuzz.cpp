// The model-text parser on any bytes, then every parsed layer drawn: no tree is deeper
// than the depth cap, and drawing appends whole faces of six vertices.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_agree.h"
#include "render/model_render.h"
#include "render/model_store.h"

namespace {

uint32_t tree_depth(const ModelPart& part) {
    uint32_t deepest = 0;
    for (const ModelPart& child : part.children) deepest = std::max(deepest, tree_depth(child) + 1);
    return deepest;
}

}  // namespace

int model_text_fuzz_one_input(const uint8_t* data, size_t size) {
    const ModelStore store = model_text_parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<EntityVertex> out;
    const Mat4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const auto& [name, layer] : store) {
        agree(tree_depth(layer.root) <= kModelPartMaxDepth);
        out.clear();
        model_render(layer, identity, nullptr, 1, {0.25f, 0.25f}, 0xFFFFFFFFu, out);
        agree(out.size() % 6 == 0);
        (void)model_part_locate(layer.root, identity, nullptr, "head");
    }
    return 0;
}
