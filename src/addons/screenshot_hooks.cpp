// The screenshots in the game: the capture of a finished frame (F2) handed to a writer
// thread, the writers' results shown in the chat, and the gallery page over the world
// with its thumbnails in the interface's map texture.
#include "addons/addon_glue.h"
#include "addons/addon_state.h"
#include "addons/screenshot_capture.h"
#include "addons/screenshot_gallery.h"
#include "addons/screenshot_save.h"
#include "foundation/folders.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kGalleryEscape = 27;

// The data folder's "screenshots", where F2 saves and the gallery looks.
std::filesystem::path screenshots_folder() { return data_dir() / "screenshots"; }

ScreenshotCopy clipboard_of(const std::function<bool(uint32_t, uint32_t, std::span<const uint8_t>)>& set_image) {
    if (!set_image) return {};
    return [&set_image](uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
        return set_image(width, height, rgb);
    };
}

// The gallery shares the map texture with the minimap, which uploads its own again.
void gallery_closed(AddonState& addons) { addons.minimap_texture_stale = true; }

// Reads the frame just drawn and starts its writer; the copy is asked for while the
// screenshots addon is active with "screenshots.copy" on.
void capture(const CaptureContext& c) {
    AddonState& addons = c.addons;
    const AddonSwitches on{c.addons, c.rules};
    ScreenshotJob job;
    job.pixels = screenshot_read_pixels(c.gl, c.width, c.height, c.top_down ? FrameRows::TopDown : FrameRows::BottomUp);
    job.width = c.width;
    job.height = c.height;
    job.copy = addon_on(on, addon_index::kScreenshots) && addon_value_on(on, "screenshots.copy");
    if (!addons.screenshot_messages) addons.screenshot_messages = screenshot_messages_new();
    job.messages = addons.screenshot_messages;
    job.folder = screenshots_folder();
    screenshot_start_writer(std::move(job));
}

}  // namespace

void addon_screenshots_frame(const AddonFrameContext& c) {
    AddonState& addons = c.scene.addons;
    if (!addons.screenshot_messages) return;
    for (std::string& line : screenshot_messages_drain(*addons.screenshot_messages, clipboard_of(c.clipboard_set_image)))
        c.requests.chat_lines.push_back(std::move(line));
}

void addon_gallery_open(AddonState& addons) { screenshot_gallery_open(addons.pages.gallery, screenshots_folder()); }

bool addon_gallery_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonState& addons = c.scene.addons;
    ScreenshotGallery& gallery = addons.pages.gallery;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kGalleryEscape) {
                gallery.open = false;
                gallery_closed(addons);
                addon_mod_menu_open(c);
            }
            return true;
        case WindowEventTag::LeftDown: {
            const GalleryClick click = screenshot_gallery_handle_click(
                gallery, static_cast<float>(c.width), static_cast<float>(c.height), c.mouse_x, c.mouse_y,
                c.scene.now_nanos, screenshots_folder(), clipboard_of(c.clipboard_set_image));
            switch (click.kind) {
                case GalleryClickKind::Back:
                    addon_request_click(c.requests);
                    gallery_closed(addons);
                    addon_mod_menu_open(c);
                    break;
                case GalleryClickKind::Close:
                    gallery_closed(addons);
                    addon_pages_closed(c);
                    break;
                case GalleryClickKind::Copied:
                    addon_request_click(c.requests);
                    break;
                case GalleryClickKind::Nothing: break;
            }
            return true;
        }
        default:
            return addon_page_other_event(c, event);
    }
}

void addon_gallery_draw(const AddonDrawContext& c) {
    screenshot_gallery_draw(c.scene.addons.pages.gallery, c.list, c.frame.width, c.frame.height, c.mouse_x, c.mouse_y,
                            c.scene.now_nanos);
}

void screenshots_hooks(AddonHooks& hooks) {
    // The writers' results reach the chat with the frame's other news.
    hooks.after_messages.push_back(addon_screenshots_frame);
    hooks.capture.push_back(capture);
}
