#include "client/game_run.h"

#include <optional>
#include <thread>

#include "client/block_entity_step.h"
#include "client/connection.h"
#include "client/addon_contexts.h"
#include "addons/addon_state.h"
#include "client/boot.h"
#include "client/crosshair_layer.h"
#include "client/entity_frame.h"
#include "client/game_contexts.h"
#include "client/dxgi_output.h"
#include "client/title_backdrop.h"
#include "client/title_panorama.h"
#include "client/frame_loop.h"
#include "client/game_audio.h"
#include "client/game_release.h"
#include "client/game_state.h"
#include "client/game_log.h"
#include "client/world_view.h"
#include "client/world_view_build.h"
#include "client/loading_screen.h"
#include "client/local_world.h"
#include "client/particle_item_sprites.h"
#include "client/shutdown_steps.h"
#include "client/sound_system.h"
#include "client/startup_sounds.h"
#include "client/startup_times.h"
#include "foundation/folders.h"
#include "hud/debug_overlay.h"
#include "hud/gui_scale.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "platform/window_hide.h"
#include "render/gl_functions.h"
#include "render/gl_info.h"
#include "render/mesh_pool.h"
#include "ui/bitmap_text.h"
#include "ui/item_icon_upload.h"
#include "ui/player_preview.h"
#include "ui/ui_blur.h"
#include "ui/ui_renderer.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"
#include "render/block_entity_state.h"
#include "render/cosmetics_worker.h"
#include "render/skins_worker.h"

namespace {

constexpr const char* kHelpLines[] = {
    "Besturing: klik in het venster om rond te kijken. WASD lopen, spatie springen, Ctrl sprinten, Esc muis "
    "loslaten, F3 cijfers aan/uit.",
    "Creative: E inventory, 1-9 of muiswiel hotbar, rechtermuisknop plaatsen, linkermuisknop breken, twee keer "
    "spatie vliegen.",
    "F11: schermvullend aan of uit.",
    "T opent de chat (Enter verstuurt, een regel die met / begint is een commando). Met OP-rechten: F3+F4 kiest "
    "een spelmodus.",
};

}  // namespace

// Packing the atlas needs no deep calls.
constexpr size_t kAtlasThreadStack = 256 * 1024;

unsigned mesh_worker_count(unsigned processors) {
    if (processors < 3) return 1;
    return std::min(processors - 2, 8u);
}

namespace {

// The run up to the release of its state; `steps` starts when the frame loop ends.
Result<void> run_until_released(const std::optional<ServerAddress>& server, const std::string& name,
                                std::optional<ShutdownSteps>& steps) {
    // A. The previous run's log goes first, so the file holds this run only.
    game_log_start();
    StartupTimes startup = startup_times_start();

    // B. Window and graphics; each failure ends the start-up before any thread runs.
    GameWindow window = TRY(window_create());
    TRY(gl_context_create(window));
    window_start_input(window);
    const GlFunctions gl = TRY(gl_functions_load([&window](const char* name) { return gl_load_function(window, name); }));
    // Declared before the game state, so it goes after the local server at the end.
    DxgiOutput dxgi;

    startup.window = startup_times_now();

    // C. Threads and sound.
    BootHandle boot = TRY(boot_start(BootConfig{data_dir()}));
    // The mixer and "geluid"; without a device the game runs silent.
    GameAudio audio = game_audio_start();
    // "geluiden laden" and the library that plays the game's sounds by name.
    std::shared_ptr<SoundSystem> sound = sound_system_start(audio.mixer);
    // Read once: the start-up volumes and the frame state's options.
    GameOptions options = options_load();
    game_audio_apply_volumes(*audio.mixer, options);
    UiDrawList loading_list = TRY(ui_renderer_new(gl, {logo_sprite()}));
    game_audio_play_jingle(*audio.mixer, startup_jingle());

    // D. The loading screen until the boot hands over; closing the window there ends
    // the run at once, without waiting for the boot thread.
    LoadingScreenIo loading_io = loading_screen_io_for_window(window);
    // The interface's atlas is packed on a thread of its own from the moment the data
    // is here, while the loading screen runs out its time; should the thread not
    // start, the game thread packs it itself after the hand-over.
    auto [atlas_out, atlas_in] = channel_new<SpriteAtlas>();
    auto atlas_sender = std::make_shared<ChannelSender<SpriteAtlas>>(std::move(atlas_out));
    loading_io.on_arrival = [&atlas_sender](const GameData& data) {
        (void)thread_start_detached(
            [sprites = std::span<const GuiSprite>(data.sprites), out = std::move(atlas_sender)] {
                out->send(sprite_atlas_pack(sprites));
            },
            kAtlasThreadStack);
        atlas_sender.reset();
    };
    startup.loading_start = startup_times_now();
    std::optional<GameData> loaded = loading_screen_run(loading_io, gl, loading_list, *boot.progress, boot.game_data);
    if (!loaded) return {};
    startup.loading_end = startup_times_now();
    atlas_sender.reset();  // a receive below must not wait for a thread never started
    GameData game_data = std::move(*loaded);
    boot = {};
    loading_list = {};

    // E. Hand-over: the boot's lines first, then what the game thread builds from it.
    for (const std::string& line : game_data.log_lines) game_log_line(line);

    // What the log tells about this machine.
    game_log_line("Grafische kaart: " + gl_query_renderer_version(gl));
    unsigned processors = std::thread::hardware_concurrency();
    if (processors == 0) processors = 4;
    game_log_line(std::to_string(processors) + " processorkernen, " + std::to_string(mesh_worker_count(processors)) +
                  " mesh-threads");

    // The world model over the boot's block table.
    auto blocks = std::make_shared<const BlockStateTable>(std::move(game_data.blocks));
    MeshPool mesh_pool = mesh_pool_start(mesh_worker_count(processors), blocks);
    auto mesh_results = std::make_shared<MeshResults>(std::move(mesh_pool.results));
    GameState game = game_state_new(blocks, std::move(mesh_pool.jobs), name);
    // The GUI clock starts with the game; its blinks and fades count from here.
    game.now_nanos = clock_monotonic_nanos();
    game.gui = gui_state_new(game.now_nanos);
    game.entities = std::move(game_data.entities);
    game.items = std::make_shared<const ItemTable>(std::move(game_data.items));
    game.gui.creative = creative_screen_new(creative_table_text(), *game.items);
    game.tables = gamedata_tables();
    // The addons the player switched on and their settings, from the working folder.
    addons_start(*game.addons);
    game.particles = particles_new(SpriteSets(game_data.particle_sprites.begin(), game_data.particle_sprites.end()));
    particles_take_item_sprites(game.particles, *game.items, game_data.particle_textures.size());
    auto particle_sprites = std::make_shared<std::vector<PngImage>>(
        particle_sprite_list(game_data.particle_textures, game.items->models.textures));
    game.mesh_results = [&game, mesh_results] { return mesh_results_drain(game.world, *mesh_results); };
    *game.entity_textures = std::move(game_data.entity_textures);
    block_entity_state_take_assets(*game.block_entities, std::move(game_data.block_entity_assets));
    // The world view is made behind the title menu, a step a frame; a world finishes
    // it at once. Without a world renderer the world frame stays the plain sky colour.
    std::vector<std::function<void(WorldRenderer&)>> installs = world_view_installs(
        {game_data.celestial, game_data.crack_stages, &game_data.font, game_data.sprites,
         game_data.clouds ? &*game_data.clouds : nullptr, *particle_sprites,
         game_data.weather ? &*game_data.weather : nullptr, game.items->models.textures});
    installs.push_back([&game](WorldRenderer& renderer) { entity_textures_upload(renderer, *game.entity_textures); });
    // Uploaded; the copies are not needed for the run.
    installs.push_back([particle_sprites](WorldRenderer&) { std::vector<PngImage>().swap(*particle_sprites); });
    std::shared_ptr<WorldViewBuild> world_build = world_view_build_start(gl, *blocks, std::move(installs));
    particle_sprites.reset();
    if (world_build->sink) game.renderer = world_build->sink;
    // The renderer for a world frame, finished first when it is not yet.
    auto world_renderer = [&world_build] { return world_view_build_finish(*world_build); };
    // The interface's list over every sprite of the boot with the game's bitmap font:
    // what the HUD and the menus draw into.
    std::optional<SpriteAtlas> packed = atlas_in.receive();
    UiDrawList interface_list =
        TRY(ui_renderer_from_atlas(gl, packed ? std::move(*packed) : sprite_atlas_build(game_data.sprites)));
    packed.reset();
    ui_set_bitmap_font(interface_list, game_data.font);
    // The panorama behind the title menu; without all six faces the menu shows on the
    // plain backdrop.
    std::optional<TitlePanorama> panorama;
    if (game_data.panorama) panorama = title_panorama_new(gl, std::move(*game_data.panorama));
    // The crosshair's own list, drawn with inverting blending over the world.
    UiDrawList crosshair_layer = TRY(crosshair_layer_new(gl, game_data.sprites));
    game.grab_mouse = [&window](bool grab) { window_grab_mouse(window, grab); };
    game.default_timelines = game_data.timelines;
    game.environment = environment_default_attributes(game.default_timelines);
    game.clipboard_get = [&window] { return clipboard_get_text(window); };
    game.clipboard_set = [&window](std::string_view text) { clipboard_set_text(window, text); };
    game.clipboard_set_image = [&window](uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
        return clipboard_set_image(window, width, height, rgb);
    };
    *game.title_menu = title_menu_new(game_data.splashes, kServersFileName);
    *game.skins = skins_thread_start();
    *game.cosmetics = cosmetics_thread_start();
    game_state_set_sounds(game, game_sounds_for(sound));

    FrameState state;
    state.game = &game;
    state.options = std::move(options);
    state.mixer = audio.mixer;
    state.sound = sound;
    game.view_distance = static_cast<uint8_t>(state.options.render_distance);
    clock_raise_timer_resolution();

    // Frames through DXGI when asked for; else, or when it cannot start, the buffer swap.
    if (state.options.dxgi) dxgi = dxgi_output_start(dxgi_presenter_for_window(window, gl));

    // The start-up connection, with nothing of an earlier one to replace.
    if (server) connect_at_start(game, server->host, server->port);

    for (const char* line : kHelpLines) game_log_line(line);

    // G. The first frame: statistics due at once, the loaded options applied through
    // the same actions a change in the menu queues (which also rewrites the file).
    FrameIo io = frame_io_for_window(window, gl);
    if (world_build->sink) {
        io.take_in_skins = [world_renderer, &game] {
            if (WorldRenderer* renderer = world_renderer())
                entity_skin_intake(*game.skins, *game.cosmetics, *game.entity_textures, game.entities, *renderer);
        };
        io.prepare_entities = [world_renderer, &game, &state](uint32_t width, uint32_t height) {
            if (WorldRenderer* renderer = world_renderer())
                entity_frame_step(entity_frame_sources_of(game), *renderer, world_view_camera(game),
                                  state.timing.partial_tick, state.timing.frame_delta, width, height);
        };
        io.draw_world_backdrop = [world_renderer, &game, &state, plain = io.draw_world_backdrop](uint32_t width,
                                                                                                uint32_t height) {
            WorldRenderer* renderer = world_renderer();
            if (!renderer) return plain(width, height);
            renderer->clouds_enabled = state.options.clouds;
            world_view_draw(*renderer, game, state.timing.partial_tick, width, height, state.timing.frame_delta);
        };
    }
    const uint64_t loading_ended = io.clock.now_nanos();
    TitlePanoramaTurn turn{0, loading_ended};
    io.draw_title_backdrop = [&interface_list, &game, &io, &state, &panorama, &turn, &world_build, &startup, gl,
                              loading_ended](uint32_t width, uint32_t height) {
        const uint64_t now = io.clock.now_nanos();
        const float yaw = title_panorama_turn(turn, now);
        TitleBackdropView view{width, height, game.input.mouse_x, game.input.mouse_y,
                               TitleDrawClock{now, clock_unix_nanos() / 1'000'000}, loading_ended,
                               game.in_game_menu.get(), &state.options};
        title_backdrop_draw(interface_list, gl, *game.title_menu, view, panorama ? &*panorama : nullptr, yaw);
        startup_times_first_title_frame(startup);
        // One step of the world view a frame, after the frame is drawn.
        (void)world_view_build_title_step(*world_build);
    };
    io.draw_crosshair_layer = [&crosshair_layer, gl](uint32_t width, uint32_t height) {
        crosshair_layer_draw(crosshair_layer, gl, width, height);
    };
    // A DXGI frame is addressed from its top row; the player preview places its box by it.
    bool frame_top_down = false;
    io.prepare_target = [&dxgi, &frame_top_down](uint32_t width, uint32_t height) {
        frame_top_down = dxgi_output_prepare(dxgi, width, height);
        return frame_top_down;
    };
    io.present = [&dxgi, &window] { dxgi_output_present(dxgi, [&window] { window_swap_buffers(window); }); };
    io.set_presenter_vsync = [&dxgi](bool vsync) { dxgi_output_set_vsync(dxgi, vsync); };
    // The interface: item icons at the frame's GUI scale, the upload of a rebuilt list,
    // and the list over the finished frame, blurred behind the menu's pages, with the
    // player's model where the inventory asks for it.
    UiBlurState blur;
    std::vector<EntityVertex> preview_vertices;
    PreviewModel preview_model;
    const UiPreviewDrawer preview_drawer = [world_renderer, &preview_model, &preview_vertices, &frame_top_down](
                                               const PlayerPreview& preview, int32_t width, int32_t height) {
        if (WorldRenderer* renderer = world_renderer())
            player_preview_draw(*renderer, preview, preview_model, width, height, frame_top_down, preview_vertices);
    };
    state.interface_list = &interface_list;
    state.crosshair_list = &crosshair_layer;
    io.prepare_interface = [&interface_list, &game, gl](uint32_t width, uint32_t height) {
        icons_build_atlas(interface_list, gl, game.items->models,
                          static_cast<float>(gui_scale_rule(width, height, game.gui.gui_scale)));
        const TexturesContext textures = addon_textures_context(game, interface_list, gl);
        for (auto hook : addon_hooks().textures) hook(textures);
    };
    io.capture_screenshot = [&game, gl](uint32_t width, uint32_t height, bool presented_by_dxgi) {
        const CaptureContext capture = addon_capture_context(game, gl, width, height, presented_by_dxgi);
        for (auto hook : addon_hooks().capture) hook(capture);
    };
    io.upload_interface = [&interface_list, &game, gl] {
        icons_draw_wanted(interface_list, gl, game.items->models);
        ui_finish_frame(interface_list, gl);
    };
    io.draw_interface = [&interface_list, &blur, &game, gl, &world_build, &preview_model,
                         &preview_drawer](uint32_t width, uint32_t height) {
        // No skin for the player, or no world renderer to draw it with: the preview is passed over.
        const std::optional<PlayerSkin> skin =
            player_skin_for_uuid(*game.entity_textures, local_player_uuid(game.entities, game.player_name));
        if (skin) preview_model = PreviewModel{skin->model, skin->layer};
        const UiPreviewDrawer* drawer = skin && world_build->sink ? &preview_drawer : nullptr;
        ui_render_with_blur(blur, gl, interface_list, menu_wants_blur(*game.in_game_menu), game.gui.player_preview,
                            drawer, static_cast<int32_t>(width), static_cast<int32_t>(height));
    };
    // Both wait for the whole renderer: the title's frames have no world timing.
    io.close_gpu_frame = [&world_build] {
        if (WorldRenderer* renderer = world_view_built(*world_build)) world_render_close_frame(*renderer);
    };
    io.gpu_times = [&world_build] {
        const WorldRenderer* renderer = world_view_built(*world_build);
        return renderer ? GpuFrameTimes{renderer->gpu_total_ms, renderer->gpu_ms} : GpuFrameTimes{};
    };
    // What the debug overlay shows of the machine, read once.
    GlInfo gl_info = gl_query_info(gl);
    state.overlay_facts = StatsOverlayFacts{debug_cpu_info(), std::move(gl_info.vendor), std::move(gl_info.renderer),
                                            std::move(gl_info.version), display_refresh_rate(window)};
    const uint64_t now = io.clock.now_nanos();
    state.stats_timer = now >= 1'000'000'000 ? now - 1'000'000'000 : 0;

    state.rate_timer = now;
    state.timing.previous_instant = now;
    state.show_stats = state.options.show_stats;
    state.field_of_view = static_cast<float>(state.options.fov);
    game.player.auto_jump = state.options.auto_jump;
    game_state_set_keys(game, state.options.keys);
    for (uint8_t id : {setting_id::kRenderDistance, setting_id::kVsync, setting_id::kSmoothLight,
                       setting_id::kFullscreen, setting_id::kGuiScale}) {
        state.pending_ui_actions.push_back(UiAction::setting(id));
    }

    while (frame_run(state, io) == FrameEnd::Continue) {
    }
    steps = shutdown_steps_start();
    // A local world's server saves before the way out; the window shows the wait.
    local_world_stop_frames(game, game.in_game, io);
    shutdown_step_done(*steps, "lokale wereld");
    // The player sees the window go at once; the way out below (the connection's
    // end) runs without it.
    window_hide(window);
    shutdown_step_done(*steps, "venster weg");
    // The way out: a local world's server gets its chance to save before anything else
    // goes, the sound last. No thread is joined and the window and its context are not
    // taken down one piece at a time: the end of the process releases them.
    game_release_connection(state, game);
    shutdown_step_done(*steps, "verbinding");
    // The map's chunks seen since its last save.
    addon_run_world_left(game, addon_hooks().run_end);
    dxgi = {};
    game_release_world(game);
    panorama.reset();
    crosshair_layer = {};
    interface_list = {};
    // The visibility thread's channel closes with the renderer.
    world_build.reset();
    mesh_results.reset();
    blocks.reset();
    game_data = {};
    shutdown_step_done(*steps, "wereld");
    game_release_sound(state, game);
    sound.reset();
    audio = {};
    shutdown_step_done(*steps, "geluid");
    // The window and its context go with the process, not one object at a time; what
    // is left of the run's state is freed with the context still current.
    window_leave_to_process_end(window);
    return {};
}

}  // namespace

Result<void> game_run(const std::optional<ServerAddress>& server, const std::string& name) {
    std::optional<ShutdownSteps> steps;
    Result<void> ran = run_until_released(server, name, steps);
    // The rest of the run's state went with the function's end.
    if (steps) shutdown_step_done(*steps, "alles vrijgegeven");
    return ran;
}
