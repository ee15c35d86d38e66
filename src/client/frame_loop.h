// One frame of the game client, in the fixed order of its phases, and the rules that
// end the loop. What a frame does to the world outside (the window, GL, the clock,
// the options file) goes through FrameIo, so the order and the rules can be checked
// with a window and a clock that a test drives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/mixer.h"
#include "client/discord_presence.h"
#include "client/frame_stats.h"
#include "client/frame_timing.h"
#include "client/interface_frame.h"
#include "client/performance_line.h"
#include "client/stats_overlay.h"
#include "client/ui_action.h"
#include "menu/options.h"
#include "platform/window.h"
#include "render/gl_functions.h"

struct FrameIo {
    FrameClock clock;
    std::function<void(std::vector<WindowEvent>&)> pump_events;
    std::function<std::pair<uint32_t, uint32_t>()> client_size;
    // The scene outside a world: viewport, clear colour (0.08, 0.09, 0.11), colour and depth cleared.
    std::function<void(uint32_t width, uint32_t height)> draw_title_backdrop;
    // In a world, after the day has moved on: the downloaded skins and capes taken into
    // the entity textures, then the entity and block-entity passes that fill the world
    // renderer's lists. Only the passes count as the frame's game time. Empty: none.
    std::function<void()> take_in_skins;
    std::function<void(uint32_t width, uint32_t height)> prepare_entities;
    // The scene in a world until the world renderer draws it: the sky colour #78a7ff.
    std::function<void(uint32_t width, uint32_t height)> draw_world_backdrop;
    // In a world with the player spawned: the crosshair layer, inverting what is below.
    std::function<void(uint32_t width, uint32_t height)> draw_crosshair_layer;
    // In a world: the item icons at the frame's GUI scale, before the interface is rebuilt;
    // the upload of a rebuilt interface list; and the interface drawn over the frame.
    std::function<void(uint32_t width, uint32_t height)> prepare_interface;
    std::function<void()> upload_interface;
    std::function<void(uint32_t width, uint32_t height)> draw_interface;
    // The world renderer's closing GPU stamp, after everything of the frame is drawn.
    std::function<void()> close_gpu_frame;
    // The world renderer's GPU times for the performance line; empty: all zero.
    std::function<GpuFrameTimes()> gpu_times;
    std::function<void()> present;
    // Before anything of the frame is drawn: the target the frame goes to; true when the
    // frame is presented through DXGI. Empty: always the window's own buffer.
    std::function<bool(uint32_t width, uint32_t height)> prepare_target;
    // A screenshot asked for, of the finished frame; with DXGI it is read from the
    // presenter's target. Empty: no screenshots.
    std::function<void(uint32_t width, uint32_t height, bool presented_by_dxgi)> capture_screenshot;
    std::function<void(bool vsync)> set_presenter_vsync;  // empty without a DXGI presenter
    std::function<void(std::string_view)> set_title;
    std::function<void(int interval)> set_swap_interval;  // empty when the driver has none
    std::function<bool()> is_fullscreen;
    std::function<void()> toggle_fullscreen;
    std::function<void(const GameOptions&)> save_options;
    std::function<MemoryUsage()> memory_usage;
    // The Discord presence thread, started the first time the option is seen on; empty:
    // no presence (tests without Discord).
    std::function<DiscordPresence()> start_presence;
    std::function<uint64_t()> unix_seconds;  // the wall clock, for the presence's start
};

// FrameIo for the real window and context.
FrameIo frame_io_for_window(GameWindow& window, const GlFunctions& gl);

// The state the frame loop keeps between frames.
struct GameState;
struct SoundSystem;

struct FrameState {
    GameState* game = nullptr;    // the connection and the world; none in a menu-only run
    GameOptions options;
    MixerHandle mixer;            // the volumes and the listener go here; none in tests without sound
    std::shared_ptr<SoundSystem> sound;  // the sound library; none in tests without sound
    FrameStats stats = frame_stats_new();
    FrameTiming timing;
    uint64_t stats_timer = 0;     // instant of the last statistics refresh
    bool focused = true;
    bool show_stats = false;
    bool spawned = false;         // the local player is in a world
    float field_of_view = 70;
    std::vector<UiAction> pending_ui_actions;
    std::vector<WindowEvent> events;
    std::string window_title_extra;
    uint32_t width = 1;           // the client size, taken at the top of every frame
    uint32_t height = 1;
    MemoryUsage memory;
    uint64_t rate_timer = 0;
    uint64_t allocation_rate = 0;  // bytes per second of working-set growth
    // Spans of the performance line since the last refresh, the line itself, the packet
    // rates and what the debug overlay shows of the machine.
    FrameSpanTotals spans;
    std::string performance_line;
    PacketRates packet_rates;
    StatsOverlayFacts overlay_facts;
    // Discord: the handle once started, and the details whose start time is kept.
    std::optional<DiscordPresence> presence;
    DiscordActivityTrack presence_track;
    // The interface's main list and the crosshair layer; none in tests that draw nothing.
    UiDrawList* interface_list = nullptr;
    UiDrawList* crosshair_list = nullptr;
    InterfaceRebuild interface;
};

enum class FrameEnd { Continue, Close, Quit };

// Runs one frame. Close: the window was closed; the events after the Close are not
// handled and nothing of the frame is drawn. Quit: the player quit through the menu
// (the options are saved first).
FrameEnd frame_run(FrameState& state, FrameIo& io);

// The option's effect on the running game (fov, render distance, GUI scale, vsync,
// smooth lighting, fullscreen, the statistics flag, the volumes), then the options
// file is saved.
void apply_setting_change(FrameState& state, FrameIo& io, uint8_t id);

// "Zarn Client | {fps, no decimals} fps{extra}".
// The chat line after a change of language, in the new language's name.
std::string language_restart_line(std::string_view language);

std::string window_title_for(float fps, std::string_view extra);
