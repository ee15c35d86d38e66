// Showing the finished frames through a DXGI flip-model swap chain instead of the
// OpenGL buffer swap: the frame is drawn into a GL framebuffer whose colour and depth
// are Direct3D 11 textures shared through WGL_NV_DX_interop, and presenting copies
// the colour texture into the chain. Any failure is a Dutch text; the caller then
// keeps the plain buffer swap.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/dxgi_system.h"

// The GL calls the presenter makes, given by its owner (the GL table lives above this
// folder). Names are GL's; enums and names are plain integers.
struct DxgiGl {
    std::function<void(int32_t count, uint32_t* names)> gen_renderbuffers;
    std::function<void(int32_t count, uint32_t* names)> gen_framebuffers;
    std::function<void(uint32_t target, uint32_t framebuffer)> bind_framebuffer;
    std::function<void(uint32_t target, uint32_t renderbuffer)> bind_renderbuffer;
    std::function<void(uint32_t target, uint32_t format, int32_t width, int32_t height)> renderbuffer_storage;
    std::function<void(uint32_t target, uint32_t attachment, uint32_t renderbuffer_target, uint32_t renderbuffer)>
        framebuffer_renderbuffer;
    std::function<uint32_t(uint32_t target)> check_framebuffer_status;
    std::function<void(uint32_t origin, uint32_t depth)> clip_control;  // empty: the context has none
};

// Owns the system's objects; dropping it unregisters the shared textures and releases
// them. Move-only.
struct DxgiPresenter {
    DxgiPresenter() = default;
    DxgiPresenter(DxgiPresenter&&) noexcept = default;
    DxgiPresenter& operator=(DxgiPresenter&&) noexcept;
    DxgiPresenter(const DxgiPresenter&) = delete;
    DxgiPresenter& operator=(const DxgiPresenter&) = delete;
    ~DxgiPresenter();

    std::unique_ptr<DxgiSystem> system;
    DxgiGl gl;
    std::vector<uintptr_t> registered;  // colour first, then depth when it is shared
    std::string adapter_name;
    bool has_colour_texture = false;
    bool has_depth_texture = false;
    uint32_t framebuffer = 0;
    std::array<uint32_t, 2> renderbuffers{};  // colour, depth
    uint32_t width = 1;                       // the targets' size, each at least 1
    uint32_t height = 1;
    bool tearing = false;  // the system allows tearing
    bool vsync = false;    // kept equal to the vsync option by the owner
};

// Sets everything up for a client area of width x height (0 counts as 1); the first
// failing step's text.
Result<DxgiPresenter> dxgi_presenter_new(std::unique_ptr<DxgiSystem> system, DxgiGl gl, uint32_t width,
                                         uint32_t height);

// (Re)creates the shared colour and depth targets at the current size and attaches
// them to the framebuffer. A depth texture the system will not share is replaced by
// a GL depth buffer without a word.
Result<void> dxgi_presenter_make_targets(DxgiPresenter& presenter);

// Every frame before anything is drawn: new targets when the size changed, then the
// shared objects locked for GL and the framebuffer bound, so the frame lands in them.
Result<void> dxgi_presenter_resize(DxgiPresenter& presenter, uint32_t width, uint32_t height);

// Hands the drawn frame to DXGI and presents it.
Result<void> dxgi_presenter_present(DxgiPresenter& presenter);
