#include "client/frame_loop.h"

#include <cstdio>
#include <limits>

#include "client/addon_contexts.h"
#include "client/connection.h"
#include "client/discord_product.h"
#include "client/game_audio.h"
#include "client/game_contexts.h"
#include "client/game_drain.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "client/frame_environment.h"
#include "client/game_tick.h"
#include "client/input_contexts.h"
#include "client/input_routing.h"
#include "client/local_world.h"
#include "client/queued_sends.h"
#include "client/screen_contexts.h"
#include "client/sound_system.h"
#include "client/tick_contexts.h"
#include "client/world_view.h"
#include "client/chat_keys.h"
#include "hud/gui_draw.h"
#include "ui/own_texts.h"
#include "net/play_send.h"
#include "foundation/settings_file.h"
#include "platform/clock.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"

namespace {

constexpr uint64_t kStatsPeriodNanos = 500'000'000;

double seconds_between(uint64_t from, uint64_t to) { return to > from ? static_cast<double>(to - from) / 1e9 : 0.0; }

AddonFrame addon_frame_of(const FrameState& state, uint64_t now_nanos) {
    return {now_nanos, static_cast<float>(state.width), static_cast<float>(state.height), state.stats.fps,
            state.timing.frame_delta};
}

// What Discord shows; with the option off a started thread is told once to clear it.
void refresh_presence(FrameState& state, FrameIo& io) {
    if (!state.options.discord) {
        if (state.presence) discord_activity_update(*state.presence, std::nullopt);
        return;
    }
    if (!state.presence) {
        if (!io.start_presence) return;
        state.presence = io.start_presence();
    }
    DiscordScene scene;
    if (state.game && state.game->in_game) {
        scene.in_world = true;
        if (state.game->last_server) {
            scene.host = state.game->last_server->host;
            scene.port = state.game->last_server->port;
        }
        scene.game_mode = state.game->game_mode;
        scene.local_server = state.game->local_server.has_value();
    }
    const uint64_t now = io.unix_seconds ? io.unix_seconds() : clock_unix_nanos() / 1'000'000'000;
    discord_activity_update(*state.presence, discord_activity_build(scene, state.presence_track, now));
}

// Step 1 of the end of the frame: statistics and the window title, twice a second.
void refresh_statistics(FrameState& state, FrameIo& io, uint64_t now) {
    const uint64_t elapsed = now > state.stats_timer ? now - state.stats_timer : 0;
    if (elapsed < kStatsPeriodNanos) return;
    state.stats_timer = now;
    frame_stats_update(state.stats);
    refresh_presence(state, io);
    const MemoryUsage memory = io.memory_usage ? io.memory_usage() : MemoryUsage{};
    const double dt = std::max(seconds_between(state.rate_timer, now), 0.001);
    const uint64_t growth = memory.resident > state.memory.resident ? memory.resident - state.memory.resident : 0;
    const double rate = static_cast<double>(growth) / dt;
    state.allocation_rate =
        rate >= static_cast<double>(std::numeric_limits<uint64_t>::max()) ? std::numeric_limits<uint64_t>::max()
                                                                           : static_cast<uint64_t>(rate);
    state.rate_timer = now;
    if (state.spans.frames > 0)
        state.performance_line = performance_line(state.spans, io.gpu_times ? io.gpu_times() : GpuFrameTimes{});
    io.set_title(window_title_for(state.stats.fps, state.window_title_extra));
    uint64_t sent = 0, received = 0;
    if (state.game && state.game->play_sender && state.game->play_sender->conn_writer) {
        const PacketCounts& counts = state.game->play_sender->conn_writer->counts;
        sent = counts.sent.load(std::memory_order_relaxed);
        received = counts.received.load(std::memory_order_relaxed);
    }
    packet_rates_update(state.packet_rates, sent, received, dt);
    state.memory = memory;
    state.spans = FrameSpanTotals{};
}

// Returns false when a Quit ended the frame.
bool run_ui_actions(FrameState& state, FrameIo& io) {
    std::vector<UiAction> actions;
    actions.swap(state.pending_ui_actions);
    for (const UiAction& action : actions) {
        if (action.is_setting()) {
            apply_setting_change(state, io, action.code);
        } else if (action.code == UiAction::kQuit) {
            if (state.game) (void)lifecycle_ui_action(*state.game, action);
            io.save_options(state.options);
            return false;
        } else if (state.game) {
            (void)lifecycle_ui_action(*state.game, action);
        }
    }
    // The local server's events first: its Ready queues the connect carried out below.
    if (state.game) local_world_step(*state.game, state.game->in_game);
    if (state.game && !lifecycle_menu_requests(*state.game)) {
        io.save_options(state.options);
        return false;
    }
    if (state.game) {
        TitleMenu& menu = *state.game->title_menu;
        (void)server_pings_drain(menu);
        for (const std::string& line : menu.log_lines) game_log_line(line);
        menu.log_lines.clear();
        for (const std::string& line : settings_file_take_log_lines()) game_log_line(line);
        for (std::string& notice : settings_file_take_notices()) menu.settings_notice = std::move(notice);
    }
    return true;
}

// Steps 5 and 6: the game channel, then the finished chunk meshes.
void take_in_game_messages(GameState& game, FrameIo& io) {
    (void)drain_game_events(game);
    mesh_intake_step(game.mesh_results, *game.renderer, io.clock.now_nanos);
}

// Steps 4 and 9 to 11 of the end of the frame: the interface state follows the game,
// and the main list is built from it.
void build_interface(FrameState& state, FrameIo& io, GameState& game, uint64_t now) {
    interface_frame_sync(interface_sync_of(game), state.timing.frame_delta);
    const bool overlay_shown = state.show_stats && !game.in_game_menu->open();
    interface_frame_debug_axes(game.gui, game.camera, overlay_shown);
    const AddonFrame frame = addon_frame_of(state, now);
    addon_run_frame_hooks(game, frame, addon_hooks().interface);
    if (!state.interface_list) return;
    if (io.prepare_interface) io.prepare_interface(state.width, state.height);
    std::vector<DebugLine> debug_lines;
    if (overlay_shown)
        debug_lines = debug_lines_tagged(debug_overlay_lines(stats_overlay_info(state, stats_overlay_game_of(game))));
    interface_frame_rebuild(game, state.options, state.interface, *state.interface_list, state.width, state.height,
                            now, debug_lines);
    if (io.upload_interface) io.upload_interface();
}

}  // namespace

std::string language_restart_line(std::string_view language) {
    std::string line(own_text("zarn.language.restart",
                              "Taal gewijzigd. Start Zarn opnieuw om alles in het %s te zien."));
    const std::string_view name = language_display_name(language);
    for (size_t at = line.find("%s"); at != std::string::npos; at = line.find("%s", at + name.size()))
        line.replace(at, 2, name);
    return line;
}

std::string window_title_for(float fps, std::string_view extra) {
    char number[64];
    std::snprintf(number, sizeof(number), "%.0f", static_cast<double>(fps));
    return "Zarn Client | " + std::string(number) + " fps" + std::string(extra);
}

void apply_setting_change(FrameState& state, FrameIo& io, uint8_t id) {
    const GameOptions& o = state.options;
    switch (id) {
        case setting_id::kFov:
            state.field_of_view = static_cast<float>(o.fov);
            break;
        case setting_id::kRenderDistance:
            if (!state.game) break;
            state.game->view_distance = static_cast<uint8_t>(o.render_distance);
            if (state.game->play_sender) {
                (void)send_client_information(play_sender_of(*state.game->play_sender),
                                              static_cast<uint8_t>(o.render_distance));
            }
            break;
        case setting_id::kGuiScale:
            // The HUD and the title menu each keep the option their scale rule reads.
            if (!state.game) break;
            state.game->gui.gui_scale = o.gui_scale;
            state.game->title_menu->gui_scale = o.gui_scale;
            break;
        case setting_id::kVsync:
            if (io.set_swap_interval) io.set_swap_interval(o.vsync ? 1 : 0);
            if (io.set_presenter_vsync) io.set_presenter_vsync(o.vsync);
            break;
        case setting_id::kSmoothLight:
            // Every mesh job carries the world's value; the chunks already meshed follow it.
            if (state.game && state.game->world.smooth_light != o.smooth_light) {
                state.game->world.smooth_light = o.smooth_light;
                world_remesh_all_chunks(state.game->world);
            }
            break;
        case setting_id::kFullscreen:
            if (io.is_fullscreen() != o.fullscreen) io.toggle_fullscreen();
            break;
        case setting_id::kShowStats:
            state.show_stats = o.show_stats;
            break;
        case setting_id::kAutoJump:
            if (state.game) state.game->player.auto_jump = o.auto_jump;
            break;
        case setting_id::kLanguage:
            // The texts of the running game stay; the line says what a restart brings.
            if (state.game) chat_add_line(*state.game, language_restart_line(o.language));
            break;
        case setting_id::kVolume:
        case setting_id::kMusic:
        case setting_id::kSoundCategory:
            if (state.mixer) game_audio_apply_volumes(*state.mixer, o);
            break;
        default:
            break;
    }
    io.save_options(state.options);
}

FrameEnd frame_run(FrameState& state, FrameIo& io) {
    // 1. Frame start and the size every phase of this frame uses.
    const uint64_t frame_start = io.clock.now_nanos();
    std::tie(state.width, state.height) = io.client_size();
    if (state.game) state.game->now_nanos = frame_start;

    // 3. Window events, in the order queued; a Close ends the frame at once. What the
    // handlers queued for the server goes out right after the last event.
    input_frame_begin(state, io);
    if (!input_drain_events(state, io.clock.now_nanos())) return FrameEnd::Close;
    if (state.game) input_flush_queued_sends(*state.game, *state.game, block_effects_of(*state.game));

    // 4. The deferred interface actions.
    if (!run_ui_actions(state, io)) return FrameEnd::Quit;

    // 5, 6. The game channel and the chunk meshes.
    if (state.game) take_in_game_messages(*state.game, io);
    if (state.game)
        addon_run_frame_hooks(*state.game, addon_frame_of(state, state.game->now_nanos), addon_hooks().after_messages);
    // The chat's suggestion request and the bed screen, after the frame's news.
    if (state.game && state.game->in_game) chat_frame(chat_context_of(*state.game), state.game->sleep.sleeping);

    // 7. Frame delta and the 20 Hz ticks.
    // The game span, from after the skin intake to the end of the entity passes; it is
    // counted with the frame's other spans, after the statistics may have been refreshed.
    double game_span = 0;
    if (state.game) {
        GameState& game = *state.game;
        tick_frame_step(game, state.timing, state.stats, io.clock.now_nanos());
        // 8. The camera and the view, the day moved on by the frame, then what the world
        // pass draws of the entities.
        camera_frame_step(game.camera, camera_placing_of(game), state.timing.partial_tick);
        view_frame_step(game.camera, view_easing_of(game), state.timing.partial_tick, state.timing.frame_delta,
                        state.field_of_view);
        const AfterCameraContext after_camera = addon_after_camera_context(game, state.timing.frame_delta);
        for (auto hook : addon_hooks().after_camera) hook(after_camera);
        day_time_step(game, state.timing.frame_delta);
        if (game.in_game) {
            if (io.take_in_skins) io.take_in_skins();
            const uint64_t passes_start = io.clock.now_nanos();
            if (io.prepare_entities) io.prepare_entities(state.width, state.height);
            game_span = seconds_between(passes_start, io.clock.now_nanos());
        }
        game.brightness = float(state.options.brightness) / 100.0f;
        game.view_bobbing = state.options.bobbing;
        state.spawned = state.game->spawned;
        state.window_title_extra = state.game->window_title_extra;
    } else {
        (void)frame_advance(state.timing, state.stats, io.clock.now_nanos(), state.spawned);
    }

    // The sound listener at the camera, and the sound clock's music and ambience.
    SoundView sound_view;
    if (state.game && state.mixer) {
        const FrameCamera camera = world_view_camera(*state.game);
        mixer_set_listener(*state.mixer, camera.x, camera.y, camera.z, camera.yaw);
        sound_view = SoundView{camera.x, camera.y, camera.z};
    }
    if (state.sound)
        sound_system_frame(*state.sound, state.timing.frame_delta,
                           state.game ? sound_world_of(*state.game) : std::nullopt, sound_view);

    // 9. End of the frame: statistics and title, then the scene in or outside a world.
    refresh_statistics(state, io, io.clock.now_nanos());
    // The frame's target, before anything is drawn into it.
    const bool presented_by_dxgi = io.prepare_target && io.prepare_target(state.width, state.height);
    const uint64_t scene_start = io.clock.now_nanos();
    if (state.game && state.game->in_game && io.draw_world_backdrop) {
        io.draw_world_backdrop(state.width, state.height);
        state.spans.world += seconds_between(scene_start, io.clock.now_nanos());
    } else {
        io.draw_title_backdrop(state.width, state.height);
    }

    // 9-11. The interface, built again every frame; its span runs to the present.
    const uint64_t interface_start = io.clock.now_nanos();
    const bool in_world = state.game && state.game->in_game;
    if (in_world) build_interface(state, io, *state.game, interface_start);

    // 14. The crosshair layer over the finished world.
    if (in_world && state.game->spawned && io.draw_crosshair_layer) {
        if (state.crosshair_list) {
            UiDrawList& layer = *state.crosshair_list;
            const bool debug_shown = state.show_stats && !state.game->in_game_menu->open();
            const CrosshairContext context =
                addon_crosshair_context(*state.game, layer, static_cast<float>(state.width),
                                        static_cast<float>(state.height), debug_shown);
            bool drawn = false;
            for (auto hook : addon_hooks().crosshair)
                if (!drawn) drawn = hook(context);
            if (!drawn) {
                layer.invert = true;
                hud_draw_vanilla_crosshair(state.game->gui, state.game->server_hud->game_mode, *state.game->screens, layer, state.width, state.height);
            }
        }
        io.draw_crosshair_layer(state.width, state.height);
    }

    // 15. The interface over everything.
    if (in_world && io.draw_interface) io.draw_interface(state.width, state.height);

    // 16. A screenshot asked for holds the whole finished frame, interface included.
    if (state.game && state.game->input.screenshot_requested && io.capture_screenshot) {
        state.game->input.screenshot_requested = false;
        io.capture_screenshot(state.width, state.height, presented_by_dxgi);
    }

    // 17. The GPU timing of the frame closes after the interface.
    if (io.close_gpu_frame) io.close_gpu_frame();

    // 18. Present.
    const uint64_t present_start = io.clock.now_nanos();
    io.present();
    const uint64_t present_end = io.clock.now_nanos();

    // 10. Pacing.
    frame_pace(io.clock, frame_start, state.focused, state.options.fps_limit);

    // 11. Book-keeping.
    state.spans.cpu += seconds_between(frame_start, present_start);
    state.spans.game += game_span;
    state.spans.interface += seconds_between(interface_start, present_start);
    state.spans.present += seconds_between(present_start, present_end);
    ++state.spans.frames;
    return FrameEnd::Continue;
}

FrameIo frame_io_for_window(GameWindow& window, const GlFunctions& gl) {
    FrameIo io;
    io.clock = frame_clock_system();
    io.pump_events = [&window](std::vector<WindowEvent>& events) { window_pump_events(window, events); };
    io.client_size = [&window] { return std::pair(window.width, window.height); };
    io.draw_title_backdrop = [gl](uint32_t width, uint32_t height) {
        gl.glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        gl.glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    io.draw_world_backdrop = [gl](uint32_t width, uint32_t height) {
        gl.glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        gl.glClearColor(0x78 / 255.0f, 0xa7 / 255.0f, 0xff / 255.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    io.present = [&window] { window_swap_buffers(window); };
    io.set_title = [&window](std::string_view title) { window_set_title(window, title); };
    if (window.has_swap_interval) {
        io.set_swap_interval = [&window](int interval) { window_set_swap_interval(window, interval); };
    }
    io.is_fullscreen = [&window] { return window.fullscreen; };
    io.toggle_fullscreen = [&window] { window_toggle_fullscreen(window); };
    io.save_options = [](const GameOptions& options) { options_save(options); };
    io.memory_usage = process_memory_usage;
    io.start_presence = [] { return discord_thread_start(kDiscordApplicationId); };
    return io;
}
