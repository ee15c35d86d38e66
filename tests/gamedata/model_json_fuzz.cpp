// Resolves blockstate and model files made of arbitrary bytes. The input is split at
// lines of "----": the first part is the blockstate file of block "b", the others are
// model files block/m0, block/m1 and so on. Every model the blockstate names is resolved
// under several turns, every alternative list read, and every shape keyed; nothing may
// crash, loop or allocate beyond what the input holds, and what comes out must keep the
// invariants the builder relies on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_agree.h"
#include "gamedata/block_model_bake.h"
#include "gamedata/blockstate_files.h"
#include "gamedata/model_files.h"

namespace {

void resolve_all(AssetCache& cache, const ModelRef& ref) {
    for (uint64_t turns : {uint64_t{0}, uint64_t{1}, uint64_t{7}, UINT64_MAX}) {
        ModelRef turned = ref;
        turned.x = ref.x + turns;
        turned.y = ref.y + turns * 3;
        auto model = assets_resolve_model(cache, turned);
        agree(model == assets_resolve_model(cache, turned));
        for (const ModelQuad& quad : model->quads) agree(!quad.texture.starts_with('#'));
        (void)block_box_key(model->boxes);
    }
}

}  // namespace

int model_json_fuzz_one_input(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (true) {
        const size_t cut = input.find("\n----\n");
        parts.push_back(input.substr(0, cut));
        if (cut == std::string_view::npos) break;
        input.remove_prefix(cut + 6);
    }

    AssetCache cache;  // no jar: every file comes from the input
    Result<JsonValue> blockstate = json_parse(parts[0]);
    cache.blockstate_files["b"] = blockstate ? std::make_shared<const JsonValue>(std::move(blockstate).value()) : nullptr;
    for (size_t i = 1; i < parts.size(); ++i) {
        Result<JsonValue> model = json_parse(parts[i]);
        std::optional<JsonValue> value;
        if (model) value = std::move(model).value();
        cache.model_files["block/m" + std::to_string(i - 1)] = std::move(value);
    }

    const std::vector<BlockProperty> states[] = {
        {},
        {{"facing", "north"}, {"half", "bottom"}, {"waterlogged", "true"}},
        {{"north", "true"}, {"east", "false"}, {"level", "3"}, {"lit", "true"}},
    };
    for (const std::vector<BlockProperty>& properties : states) {
        std::optional<std::vector<ModelRef>> refs = assets_read_blockstate(cache, StateProperties{"b", properties});
        if (refs) {
            agree(!refs->empty());
            for (const ModelRef& ref : *refs) {
                agree(ref.x < 4 && ref.y < 4);
                resolve_all(cache, ref);
            }
            (void)block_model_key(*refs, 3);
        }
        if (std::shared_ptr<const JsonValue> file = assets_load_blockstate_json(cache, "b")) {
            if (const JsonValue* chosen = chosen_variant(*file, properties))
                if (const JsonArray* list = chosen->as_array())
                    if (auto params = model_variant_params(*list))
                        for (const ModelVariantParams& p : *params) resolve_all(cache, p.ref);
            if (const JsonArray* cases = (*file)["multipart"].as_array())
                for (const JsonValue& part : *cases) (void)blockstate_when_matches(part["when"], StateProperties{"b", properties});
        }
    }
    for (size_t i = 1; i < parts.size(); ++i) resolve_all(cache, ModelRef{"minecraft:block/m" + std::to_string(i - 1), 0, 0});
    return 0;
}
