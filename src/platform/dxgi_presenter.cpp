/*
 * Draws each frame into Direct3D 11 textures that OpenGL sees as renderbuffers, then has the
 * DxgiSystem copy the colour one and present it. dxgi_presenter_new runs the set-up steps in order
 * and returns the first failure; after that a frame is a dxgi_presenter_resize, the drawing, and a
 * dxgi_presenter_present. The shared objects stay locked for GL between those two calls and are
 * unlocked before Direct3D copies. The targets are built by dxgi_presenter_make_targets and
 * dropped by forget_targets, which a size change, move assignment and the destructor share.
 */
#include "platform/dxgi_presenter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlRenderbuffer = 0x8D41;
constexpr uint32_t kGlColourAttachment0 = 0x8CE0;
constexpr uint32_t kGlDepthAttachment = 0x8D00;
constexpr uint32_t kGlDepthStencilAttachment = 0x821A;
constexpr uint32_t kGlFramebufferComplete = 0x8CD5;
constexpr uint32_t kGlDepthComponent24 = 0x81A6;
constexpr uint32_t kGlLowerLeft = 0x8CA1;
constexpr uint32_t kGlUpperLeft = 0x8CA2;
constexpr uint32_t kGlNegativeOneToOne = 0x935E;

constexpr uint32_t kMaxAdapters = 16;

constexpr const char* kInteropFunctions[] = {"wglDXOpenDeviceNV", "wglDXRegisterObjectNV", "wglDXUnregisterObjectNV",
                                             "wglDXLockObjectsNV", "wglDXUnlockObjectsNV"};

// "0x" and the HRESULT's bits in lowercase hexadecimal.
std::string hresult_text(int32_t result) {
    // Ten characters and the NUL at most; the unsigned cast makes -2147467259 come out as
    // 0x80004005.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", static_cast<uint32_t>(result));
    return text;
}

Error failed_call(const char* what, int32_t result) {
    return other_error(std::string(what) + " (" + hresult_text(result) + ")");
}

// Step 5 of the set-up: the non-software adapter with most dedicated memory, the first
// one found winning a tie.
std::optional<std::pair<uint32_t, std::string>> choose_adapter(DxgiSystem& system) {
    std::optional<std::pair<uint32_t, std::string>> chosen;
    uint64_t best_memory = 0;
    for (uint32_t index = 0; index < kMaxAdapters; ++index) {
        const std::optional<DxgiAdapterInfo> info = system.adapter(index);
        if (!info) break;
        if (!info->readable || info->software) continue;
        // Without the `chosen` test an adapter reporting 0 bytes of dedicated memory could never
        // be picked, because best_memory also starts at 0.
        if (chosen && info->dedicated_video_memory <= best_memory) continue;
        // Keeps the text before the first NUL; without one, find gives npos and the whole
        // description is kept.
        chosen = std::pair(index, info->description.substr(0, info->description.find('\0')));
        best_memory = info->dedicated_video_memory;
    }
    return chosen;
}

// Unregisters the textures from GL before releasing them, as a registration refers to its texture.
// Clearing the list and both flags makes a second call do nothing, which matters when a resize
// fails after this and the destructor runs it again.
void forget_targets(DxgiPresenter& presenter) {
    for (uintptr_t handle : presenter.registered) presenter.system->unregister_object(handle);
    presenter.registered.clear();
    if (presenter.has_colour_texture) presenter.system->release_texture(DxgiTarget::Colour);
    if (presenter.has_depth_texture) presenter.system->release_texture(DxgiTarget::Depth);
    presenter.has_colour_texture = false;
    presenter.has_depth_texture = false;
}

// The depth target: a shared texture where the system allows it, else plain GL
// storage. Returns the attachment point it needs.
uint32_t make_depth_target(DxgiPresenter& presenter) {
    DxgiSystem& system = *presenter.system;
    const uint32_t renderbuffer = presenter.renderbuffers[1];
    if (system.create_texture(DxgiTarget::Depth, presenter.width, presenter.height)) {
        presenter.has_depth_texture = true;
        const uintptr_t handle = system.register_texture(DxgiTarget::Depth, renderbuffer);
        if (handle != 0) {
            presenter.registered.push_back(handle);
            return kGlDepthStencilAttachment;
        }
        system.release_texture(DxgiTarget::Depth);
        presenter.has_depth_texture = false;
    }
    const DxgiGl& gl = presenter.gl;
    gl.bind_renderbuffer(kGlRenderbuffer, renderbuffer);
    gl.renderbuffer_storage(kGlRenderbuffer, kGlDepthComponent24, static_cast<int32_t>(presenter.width),
                            static_cast<int32_t>(presenter.height));
    gl.bind_renderbuffer(kGlRenderbuffer, 0);
    // This storage has no stencil bits, so it goes on the depth point alone.
    return kGlDepthAttachment;
}

}  // namespace

DxgiPresenter& DxgiPresenter::operator=(DxgiPresenter&& other) noexcept {
    if (this != &other) {
        // The old textures must go through the old system, which the next line replaces.
        if (system) forget_targets(*this);
        system = std::move(other.system);
        gl = std::move(other.gl);
        registered = std::move(other.registered);
        adapter_name = std::move(other.adapter_name);
        has_colour_texture = std::exchange(other.has_colour_texture, false);
        has_depth_texture = std::exchange(other.has_depth_texture, false);
        framebuffer = other.framebuffer;
        renderbuffers = other.renderbuffers;
        width = other.width;
        height = other.height;
        tearing = other.tearing;
        vsync = other.vsync;
    }
    return *this;
}

DxgiPresenter::~DxgiPresenter() {
    // A moved-from presenter has no system left, while the defaulted move constructor leaves its
    // texture flags as they were, so the pointer decides whether there is anything to drop.
    if (system) forget_targets(*this);
}

Result<DxgiPresenter> dxgi_presenter_new(std::unique_ptr<DxgiSystem> system, DxgiGl gl, uint32_t width,
                                         uint32_t height) {
    // The frame is drawn upside down into the Direct3D texture, which only clip
    // control can do without a copy.
    if (!gl.clip_control) return other_error("glClipControl ontbreekt (OpenGL 4.5 nodig)");
    for (const char* name : kInteropFunctions) {
        if (!system->load_interop_function(name)) {
            return other_error(std::string(name) + " ontbreekt (stuurprogramma ondersteunt WGL_NV_DX_interop niet)");
        }
    }
    if (!system->load_libraries()) return other_error("dxgi.dll of d3d11.dll niet gevonden");
    if (!system->find_entry_points()) return other_error("DXGI/Direct3D 11-functies niet gevonden");
    if (system->create_factory() < 0) return other_error("geen DXGI 1.2 (Windows 8 of nieuwer nodig)");
    const std::optional<std::pair<uint32_t, std::string>> adapter = choose_adapter(*system);
    if (!adapter) return other_error("geen grafische kaart gevonden via DXGI");
    if (const int32_t result = system->create_device(adapter->first); result < 0) {
        return failed_call("Direct3D 11 starten mislukt", result);
    }
    const bool tearing = system->tearing_supported();
    if (!system->open_interop_device()) return other_error("OpenGL en Direct3D kunnen niet samenwerken op deze kaart");
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    if (const int32_t result = system->create_swap_chain(width, height, tearing); result < 0) {
        return failed_call("swapchain maken mislukt", result);
    }
    system->finish_setup();

    DxgiPresenter presenter;
    presenter.system = std::move(system);
    presenter.gl = std::move(gl);
    presenter.adapter_name = adapter->second;
    presenter.width = width;
    presenter.height = height;
    presenter.tearing = tearing;
    // GL names are made only now, so a failure in any step above leaves none behind.
    presenter.gl.gen_renderbuffers(2, presenter.renderbuffers.data());
    presenter.gl.gen_framebuffers(1, &presenter.framebuffer);
    // On failure the local presenter is destroyed, and its destructor gives back whatever targets
    // were already made.
    TRY(dxgi_presenter_make_targets(presenter));
    return presenter;
}

// Expects no targets to be held, since handles are appended to `registered`: the callers either
// run forget_targets first or start with a fresh presenter.
Result<void> dxgi_presenter_make_targets(DxgiPresenter& presenter) {
    DxgiSystem& system = *presenter.system;
    const DxgiGl& gl = presenter.gl;
    if (!system.create_texture(DxgiTarget::Colour, presenter.width, presenter.height)) {
        return other_error("beeld-texture maken mislukt");
    }
    // Recorded before the registration, so that after a failure there forget_targets still
    // releases the texture.
    presenter.has_colour_texture = true;
    const uintptr_t colour = system.register_texture(DxgiTarget::Colour, presenter.renderbuffers[0]);
    if (colour == 0) return other_error("achterbuffer niet te koppelen aan OpenGL");
    presenter.registered.push_back(colour);
    const uint32_t depth_attachment = make_depth_target(presenter);

    // Attaching needs the objects held for GL; they are let go until the frame starts.
    (void)system.lock_objects(presenter.registered);
    gl.bind_framebuffer(kGlFramebuffer, presenter.framebuffer);
    gl.framebuffer_renderbuffer(kGlFramebuffer, kGlColourAttachment0, kGlRenderbuffer, presenter.renderbuffers[0]);
    gl.framebuffer_renderbuffer(kGlFramebuffer, depth_attachment, kGlRenderbuffer, presenter.renderbuffers[1]);
    const uint32_t status = gl.check_framebuffer_status(kGlFramebuffer);
    gl.bind_framebuffer(kGlFramebuffer, 0);
    (void)system.unlock_objects(presenter.registered);
    if (status != kGlFramebufferComplete) {
        return failed_call("framebuffer onvolledig", static_cast<int32_t>(status));
    }
    return {};
}

Result<void> dxgi_presenter_resize(DxgiPresenter& presenter, uint32_t width, uint32_t height) {
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    if (width != presenter.width || height != presenter.height) {
        // The swap chain is resized with no shared targets held. The new size is stored before the
        // targets are made, because dxgi_presenter_make_targets reads it from the presenter.
        forget_targets(presenter);
        if (const int32_t result = presenter.system->resize_buffers(width, height, presenter.tearing); result < 0) {
            return failed_call("swapchain van grootte veranderen mislukt", result);
        }
        presenter.width = width;
        presenter.height = height;
        TRY(dxgi_presenter_make_targets(presenter));
    }
    // The lock is taken on every call, also when the size stayed the same, because each present
    // lets it go.
    if (!presenter.system->lock_objects(presenter.registered)) return other_error("achterbuffer vastzetten mislukt");
    presenter.gl.bind_framebuffer(kGlFramebuffer, presenter.framebuffer);
    // Direct3D counts rows from the top and GL from the bottom, so an upper-left origin makes the
    // frame land upright in the texture. The depth range stays GL's own -1 to 1.
    presenter.gl.clip_control(kGlUpperLeft, kGlNegativeOneToOne);
    return {};
}

Result<void> dxgi_presenter_present(DxgiPresenter& presenter) {
    // Undoes what dxgi_presenter_resize set, so later GL work meets the default framebuffer and
    // origin again, then lets go of the textures, which Direct3D may not touch while GL holds
    // them.
    presenter.gl.bind_framebuffer(kGlFramebuffer, 0);
    presenter.gl.clip_control(kGlLowerLeft, kGlNegativeOneToOne);
    (void)presenter.system->unlock_objects(presenter.registered);
    if (!presenter.system->copy_to_back_buffer()) return other_error("achterbuffer niet te krijgen");
    // Tearing only while vsync is off: with vsync the flag is not allowed.
    const bool allow_tearing = !presenter.vsync && presenter.tearing;
    // With vsync off and tearing supported this is present(0, true); with vsync on it is
    // present(1, false) whatever the system supports.
    if (const int32_t result = presenter.system->present(presenter.vsync ? 1 : 0, allow_tearing); result < 0) {
        return failed_call("beeld tonen mislukt", result);
    }
    return {};
}
