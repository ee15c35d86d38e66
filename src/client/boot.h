// The boot thread: it loads GameData stage by stage, reporting each stage in
// BootProgress, and hands the record over once on its channel. It never fails as a
// whole; each stage's failures become fallback data and log lines in the record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/channel.h"
#include "base/error.h"
#include "client/boot_progress.h"
#include "client/game_data.h"

// The stages in the order they are reported.
inline constexpr uint32_t kBootStageFiles = 30;
inline constexpr uint32_t kBootStageBlocks = 120;
inline constexpr uint32_t kBootStageItems = 620;
inline constexpr uint32_t kBootStageEntities = 720;
inline constexpr uint32_t kBootStagePanorama = 880;
inline constexpr uint32_t kBootStageAssembly = 960;

// What the boot reads from outside the data folder is named here, so a test can
// point it elsewhere.
struct BootConfig {
    std::filesystem::path data_folder;                 // data_dir() in the game
    std::string settings_path = "zarn-settings.txt";   // for the language option
};

// The whole loading sequence on the calling thread.
GameData boot_load_game_data(BootProgress& progress, const BootConfig& config);

// The thread's body: loads, sends, ends. A receiver that is gone drops the record.
void boot_thread_main(ChannelSender<GameData> sender, std::shared_ptr<BootProgress> progress, BootConfig config);

// What the game thread keeps of a started boot: the progress it shows and the end of
// the channel it polls once per loading frame.
struct BootHandle {
    std::shared_ptr<BootProgress> progress;
    ChannelReceiver<GameData> game_data;
};

// Starts the boot thread (unnamed, detached). Fails only when no thread can be made.
Result<BootHandle> boot_start(BootConfig config);
