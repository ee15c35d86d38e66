// The game's side of DXGI presentation: the log line of its start, the frame's target
// before anything is drawn, and the present with the fallback to the OpenGL buffer
// swap once DXGI fails. After a failure the run never comes back to DXGI.
#pragma once

#include <functional>
#include <optional>

#include "base/error.h"
#include "platform/dxgi_presenter.h"
#include "platform/window.h"
#include "render/gl_functions.h"

struct DxgiOutput {
    std::optional<DxgiPresenter> presenter;  // none: frames go out with the buffer swap
};

// The presenter's GL calls from the game's table.
DxgiGl dxgi_gl_for(const GlFunctions& gl);

// A presenter for the window's client area with its GL context current.
Result<DxgiPresenter> dxgi_presenter_for_window(const GameWindow& window, const GlFunctions& gl);

// Logs "Weergave: DXGI op {adapter} (tearing: ja|nee)", or why not and that the plain
// GL swap is used.
DxgiOutput dxgi_output_start(Result<DxgiPresenter> made);

// Before the frame is drawn; true: this frame goes out through DXGI. A failure logs
// that DXGI stopped (and how to switch it off) and the frame is swapped instead.
bool dxgi_output_prepare(DxgiOutput& output, uint32_t width, uint32_t height);

// Shows the drawn frame: through DXGI, else with `swap`. A failed DXGI present loses
// that frame; the next ones are swapped.
void dxgi_output_present(DxgiOutput& output, const std::function<void()>& swap);

// The vsync option, followed by the presenter's sync interval.
void dxgi_output_set_vsync(DxgiOutput& output, bool vsync);
