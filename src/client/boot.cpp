#include "client/boot.h"

#include <utility>

#include "gamedata/block_table_build.h"
#include "platform/thread.h"

namespace {

// The loading sequence parses JSON and models of the client jar; a generous stack
// keeps deep documents from mattering.
constexpr size_t kBootStack = 8 * 1024 * 1024;

}  // namespace

GameData boot_load_game_data(BootProgress& progress, const BootConfig& config) {
    GameData data;
    boot_set_progress(progress, kBootStageFiles, "Minecraft-bestanden controleren");

    boot_set_progress(progress, kBootStageBlocks, "Blokken en texturen laden");
    auto blocks = blocks_load(config.data_folder);
    if (blocks) {
        data.blocks = std::move(blocks).value();
    } else {
        data.log_lines.push_back("Geen spelbestanden geladen (" + blocks.error().message +
                                 "). Start via de launcher om ze op te halen.");
        data.blocks = block_table_fallback();
    }
    data.log_lines.push_back("Blokken: " + data.blocks.summary);

    boot_set_progress(progress, kBootStageItems, "Voorwerpen laden");
    boot_set_progress(progress, kBootStageEntities, "Mobs en interface laden");
    boot_set_progress(progress, kBootStagePanorama, "Panorama laden");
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
