/*
 * Takes a finished frame from the GL read-back to a writer thread, brings the writers' results
 * into the chat, and runs the gallery page's events. The capture and the per-frame drain meet in
 * one message queue kept with the addons, so a result shows up in a later frame and not at the
 * moment of the shot. Each way out of the gallery first marks the minimap's texture stale, then
 * goes back to the mod menu or lets the game take over again.
 */
#include "client/addon_screenshots.h"

#include "addons/screenshot_capture.h"
#include "addons/screenshot_gallery.h"
#include "addons/screenshot_save.h"
#include "client/addon_pages.h"
#include "client/chat_keys.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "foundation/folders.h"
#include "platform/window.h"
#include "ui/ui_renderer.h"

namespace {

constexpr uint32_t kGalleryEscape = 27;

// Gives an empty callable when the game has no image clipboard hook. The other one holds the game
// by reference, so it must not outlive it.
ScreenshotCopy clipboard_of(const GameState& game) {
    if (!game.clipboard_set_image) return {};
    return [&game](uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
        return game.clipboard_set_image(width, height, rgb);
    };
}

// The gallery shares the map texture with the minimap, which uploads its own again.
void gallery_closed(GameState& game) {
    game.addons->minimap_texture_stale = true;
}

}  // namespace

std::filesystem::path screenshots_folder() { return data_dir() / "screenshots"; }

void addon_screenshot_capture(GameState& game, const GlFunctions& gl, uint32_t width, uint32_t height,
                              bool top_down) {
    ScreenshotJob job;
    job.pixels = screenshot_read_pixels(gl, width, height, top_down ? FrameRows::TopDown : FrameRows::BottomUp);
    job.width = width;
    job.height = height;
    job.copy = game_addon_active(game, addon_index::kScreenshots) &&
               addon_setting_get(game.addons->settings, "screenshots.copy") >= 0.5f;
    // Made by the first capture and kept for the later ones: the job and the drain must share the
    // same queue, or the results would never reach the chat.
    if (!game.addons->screenshot_messages) game.addons->screenshot_messages = screenshot_messages_new();
    job.messages = game.addons->screenshot_messages;
    job.folder = screenshots_folder();
    screenshot_start_writer(std::move(job));
}

void addon_screenshots_frame(GameState& game) {
    std::vector<std::string> lines;
    // The job carries only the wish to copy; the clipboard hook itself is handed over here, in the
    // frame's own call.
    if (game.addons->screenshot_messages)
        lines = screenshot_messages_drain(*game.addons->screenshot_messages, clipboard_of(game));
    for (const std::string& line : lines) chat_add_line(game, line);
}

void addon_gallery_open(GameState& game) { screenshot_gallery_open(game.addons->pages.gallery, screenshots_folder()); }

Routed addon_gallery_event(FrameState& state, GameState& game, const WindowEvent& event) {
    ScreenshotGallery& gallery = game.addons->pages.gallery;
    switch (event.tag) {
        case WindowEventTag::Key:
            // Other keys and releases do nothing, yet they still count as taken, so nothing below
            // the gallery reacts to them.
            if (event.flag != 0 && event.a == kGalleryEscape) {
                gallery.open = false;
                gallery_closed(game);
                addon_mod_menu_open(game);
            }
            return Routed::Taken;
        case WindowEventTag::LeftDown: {
            const GalleryClick click = screenshot_gallery_handle_click(
                gallery, static_cast<float>(state.width), static_cast<float>(state.height), game.input.mouse_x,
                game.input.mouse_y, game.now_nanos, screenshots_folder(), clipboard_of(game));
            // Back leads to the mod menu, while Close returns to play unless another page is open.
            switch (click.kind) {
                case GalleryClickKind::Back:
                    sound_play_click(game.sounds);
                    gallery_closed(game);
                    addon_mod_menu_open(game);
                    break;
                case GalleryClickKind::Close:
                    gallery_closed(game);
                    addon_pages_closed(game);
                    break;
                case GalleryClickKind::Copied:
                    sound_play_click(game.sounds);
                    break;
                case GalleryClickKind::Nothing: break;
            }
            return Routed::Taken;
        }
        default:
            return addon_page_other_event(game, event);
    }
}

void addon_gallery_draw(GameState& game, UiDrawList& list, float width, float height) {
    screenshot_gallery_draw(game.addons->pages.gallery, list, width, height, game.input.mouse_x, game.input.mouse_y,
                            game.now_nanos);
}
