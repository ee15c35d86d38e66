#include "client/boot.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/boot_fetch.h"
#include "client/boot_items.h"
#include "client/boot_language.h"
#include "client/boot_loaders.h"
#include "client/boot_block_entities.h"
#include "client/boot_pictures.h"
#include "client/loading_screen.h"
#include "foundation/folders.h"
#include "gamedata/block_table_cache.h"
#include "gamedata/tool_rules.h"
#include "menu/options.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "render/model_store.h"
#include "render/player_models.h"

namespace {

// The loading sequence parses JSON and models of the client jar; a generous stack
// keeps deep documents from mattering.
constexpr size_t kBootStack = 8 * 1024 * 1024;

// All six faces or none: a cube with a hole in it would show the clear through it.
std::optional<std::vector<PngImage>> boot_load_panorama(const std::filesystem::path& assets_folder) {
    std::vector<PngImage> faces;
    for (uint32_t face = 0; face < 6; ++face) {
        auto image = boot_load_panorama_face(assets_folder, face);
        if (!image) return std::nullopt;
        faces.push_back(std::move(*image));
    }
    return faces;
}

// The time each stage took, for one log line at the end.
struct StageTimes {
    uint64_t begun = clock_monotonic_nanos();
    std::string text;
    void stage_done(std::string_view name) {
        const uint64_t now = clock_monotonic_nanos();
        text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string((now - begun) / 1'000'000) + " ms";
        begun = now;
    }
};

}  // namespace

GameData boot_load_game_data(BootProgress& progress, const BootConfig& config) {
    GameData data;
    StageTimes times;
    boot_set_progress(progress, kBootStageFiles, "Minecraft-bestanden controleren");
    const std::vector<std::string> missing = boot_extra_files_to_fetch(config.data_folder);
    if (!missing.empty()) {
        if (auto line = boot_fetch_extra_files(config.data_folder, missing, user_home_dirs()))
            data.log_lines.push_back(std::move(*line));
    }
    boot_install_languages(config.data_folder, options_load_from(config.settings_path).language);

    times.stage_done("bestanden");
    boot_set_progress(progress, kBootStageBlocks, "Blokken en texturen laden");
    auto blocks = blocks_load_cached(config.data_folder);
    if (blocks) {
        data.blocks = std::move(blocks).value();
    } else {
        data.log_lines.push_back("Geen spelbestanden geladen (" + blocks.error().message +
                                 "). Start via de launcher om ze op te halen.");
        data.blocks = block_table_fallback();
    }
    data.log_lines.push_back("Blokken: " + data.blocks.summary);

    times.stage_done("blokken");
    boot_set_progress(progress, kBootStageItems, "Voorwerpen laden");
    const PngImage* grass = data.blocks.grass_colormap ? &*data.blocks.grass_colormap : nullptr;
    auto items = boot_load_items(config.data_folder, grass);
    if (items) {
        data.items = std::move(items).value();
    } else {
        data.log_lines.push_back("Geen voorwerpen geladen (" + items.error().message + ")");
    }

    times.stage_done("voorwerpen");
    boot_set_progress(progress, kBootStageEntities, "Mobs en interface laden");
    data.entities.types = boot_load_entity_kinds(config.data_folder);
    {
        // The block sounds and the mining rules, with the tool rules' block tags from
        // the jar; without the jar the rules match plain block names only.
        Result<ZipArchive> jar = boot_open_client_jar(config.data_folder);
        (void)gamedata_install(gamedata_build(jar.ok() ? &jar.value() : nullptr));
        if (jar) {
            boot_load_pictures(data, *jar);
            boot_load_font(data, *jar);
            data.splashes = boot_load_splashes(*jar);
            entity_models_init(data.entity_textures, *jar);
            data.block_entity_assets = boot_load_block_entity_assets(data.entity_textures, *jar);
            // Textures of mobs and objects load later, on the game thread, through a
            // handle of their own.
            if (auto kept = boot_open_client_jar(config.data_folder)) data.entity_textures.client_jar = std::move(kept).value();
        }
    }
    if (auto line = model_layers_init(path_to_utf8(config.data_folder))) data.log_lines.push_back(std::move(*line));
    if (auto line = model_file_missing_line(path_to_utf8(config.data_folder))) data.log_lines.push_back(std::move(*line));
    data.sprites.push_back(logo_sprite());
    std::sort(data.sprites.begin(), data.sprites.end(),
              [](const GuiSprite& a, const GuiSprite& b) { return a.name < b.name; });
    times.stage_done("mobs en interface");
    boot_set_progress(progress, kBootStagePanorama, "Panorama laden");
    data.panorama = boot_load_panorama(config.data_folder / "assets");
    times.stage_done("panorama");
    // Asked for by whoever measures the start (the start benchmark); the log stays as
    // it was otherwise.
    if (env_get("ZARN_BOOT_TIMES")) data.log_lines.push_back("Laadtijden: " + times.text);
    boot_set_progress(progress, kBootStageAssembly, "Bijna klaar");
    return data;
}

void boot_thread_main(ChannelSender<GameData> sender, std::shared_ptr<BootProgress> progress, BootConfig config) {
    GameData data = boot_load_game_data(*progress, config);
    // A game thread that has stopped listening drops the record here, on this thread.
    (void)sender.send(std::move(data));
}

Result<BootHandle> boot_start(BootConfig config) {
    auto progress = std::make_shared<BootProgress>();
    auto [sender, receiver] = channel_new<GameData>();
    TRY(thread_start_detached(
        [sender = std::move(sender), progress, config = std::move(config)]() mutable {
            boot_thread_main(std::move(sender), std::move(progress), std::move(config));
        },
        kBootStack));
    return BootHandle{std::move(progress), std::move(receiver)};
}
