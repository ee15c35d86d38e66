// Drawing the main list over the finished frame in segments at its markers: at a blur
// marker the frame drawn so far is replaced by a blurred copy (made at half size with
// three box passes each way), at a player-preview marker the player's model is drawn
// into the preview box.
#pragma once

#include <cstdint>
#include <functional>

#include "render/gl_functions.h"
#include "ui/draw_list.h"

// A screen's request for the player preview this frame.
struct PlayerPreview {
    uint32_t enabled = 0;
    float rect[4] = {};  // x0, y0, x1, y1 in frame pixels
    float scale = 0;     // pixels per block
    float look_x = 0;    // arc tangents towards the cursor, within +-pi/2
    float look_y = 0;
};

// Draws the local player's model into the preview box; given only when the model is
// known. The world renderer's model program supplies it.
using UiPreviewDrawer = std::function<void(const PlayerPreview&, int32_t width, int32_t height)>;

// The blur's GL objects, made at the first blur and kept for the run; zero at first.
struct UiBlurState {
    uint32_t ready = 0;
    uint32_t failed = 0;  // the program did not link: no blur for the rest of the run
    uint32_t textures[2] = {};
    uint32_t framebuffers[2] = {};
    uint32_t size[2] = {};
    uint32_t program = 0;
    int32_t u_dir = -1;
    int32_t u_radius = -1;
    int32_t u_size = -1;
    uint32_t vao = 0;
};

// Makes the blur's program and objects from the given sources, once: a program that
// does not link is reported ("vervagen: " and its error) and marks the blur failed for
// the rest of the run. Says whether the blur is ready.
bool ui_blur_prepare(UiBlurState& state, const GlFunctions& gl, const char* vertex_source, const char* fragment_source);

// Blurs the frame in the bound draw framebuffer, width x height. A blur program that
// does not link is reported once ("vervagen: " and its error) and never tried again.
void ui_blur_frame(UiBlurState& state, const GlFunctions& gl, int32_t width, int32_t height);

// The last upload of the list, segment by segment. Blur markers count only when blur
// is on; preview markers only when the preview is asked and a drawer is given.
void ui_render_with_blur(UiBlurState& state, const GlFunctions& gl, UiDrawList& list, bool blur,
                         const PlayerPreview& preview, const UiPreviewDrawer* drawer, int32_t width, int32_t height);
