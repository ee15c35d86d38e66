/*
 * Ties the DXGI presenter to the game's frame loop and falls back to the buffer swap. The optional
 * presenter is the whole state: while it is there, each frame is first prepared at the window's
 * size and then presented. The first failure in either step logs one line and resets it, after
 * which both functions take the swap path.
 */
#include "client/dxgi_output.h"

#include "client/game_log.h"
#include "menu/options.h"

// Each lambda holds its own copy of the function table, so the calls stay usable after the table
// passed in is gone.
DxgiGl dxgi_gl_for(const GlFunctions& gl) {
    DxgiGl calls;
    calls.gen_renderbuffers = [gl](int32_t count, uint32_t* names) { gl.glGenRenderbuffers(count, names); };
    calls.gen_framebuffers = [gl](int32_t count, uint32_t* names) { gl.glGenFramebuffers(count, names); };
    calls.bind_framebuffer = [gl](uint32_t target, uint32_t framebuffer) { gl.glBindFramebuffer(target, framebuffer); };
    calls.bind_renderbuffer = [gl](uint32_t target, uint32_t renderbuffer) {
        gl.glBindRenderbuffer(target, renderbuffer);
    };
    calls.renderbuffer_storage = [gl](uint32_t target, uint32_t format, int32_t width, int32_t height) {
        gl.glRenderbufferStorage(target, format, width, height);
    };
    calls.framebuffer_renderbuffer = [gl](uint32_t target, uint32_t attachment, uint32_t renderbuffer_target,
                                          uint32_t renderbuffer) {
        gl.glFramebufferRenderbuffer(target, attachment, renderbuffer_target, renderbuffer);
    };
    calls.check_framebuffer_status = [gl](uint32_t target) { return gl.glCheckFramebufferStatus(target); };
    // glClipControl is core only since OpenGL 4.5, so a driver may lack it. The member is then
    // left at its default, as a wrapper would call a null pointer.
    if (gl.glClipControl != nullptr) {
        calls.clip_control = [gl](uint32_t origin, uint32_t depth) { gl.glClipControl(origin, depth); };
    }
    return calls;
}

Result<DxgiPresenter> dxgi_presenter_for_window(const GameWindow& window, const GlFunctions& gl) {
    std::unique_ptr<DxgiSystem> system = TRY(dxgi_system_open(window));
    return dxgi_presenter_new(std::move(system), dxgi_gl_for(gl), window.width, window.height);
}

DxgiOutput dxgi_output_start(Result<DxgiPresenter> made) {
    DxgiOutput output;
    if (!made) {
        game_log_line("DXGI-weergave niet beschikbaar (" + made.error().message + "); gewone OpenGL-weergave.");
        return output;
    }
    output.presenter = std::move(made).value();
    game_log_line("Weergave: DXGI op " + output.presenter->adapter_name +
                  " (tearing: " + (output.presenter->tearing ? "ja" : "nee") + ")");
    return output;
}

bool dxgi_output_prepare(DxgiOutput& output, uint32_t width, uint32_t height) {
    if (!output.presenter) return false;
    const Result<void> prepared = dxgi_presenter_resize(*output.presenter, width, height);
    if (prepared) return true;
    game_log_line("DXGI-weergave gestopt: " + prepared.error().message + ". Zet dxgi=false in " +
                  kOptionsFileName + " als het beeld zwart blijft.");
    // Dropped before the frame is drawn, so dxgi_output_present takes the swap branch for this
    // same frame.
    output.presenter.reset();
    return false;
}

void dxgi_output_present(DxgiOutput& output, const std::function<void()>& swap) {
    if (!output.presenter) {
        swap();
        return;
    }
    const Result<void> presented = dxgi_presenter_present(*output.presenter);
    if (presented) return;
    game_log_line("DXGI-weergave gestopt: " + presented.error().message);
    // No swap follows here: this frame was meant for the presenter, not for the window's own back
    // buffer.
    output.presenter.reset();
}

void dxgi_output_set_vsync(DxgiOutput& output, bool vsync) {
    if (output.presenter) output.presenter->vsync = vsync;
}
