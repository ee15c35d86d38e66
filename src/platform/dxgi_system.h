// The Direct3D 11, DXGI and WGL_NV_DX_interop calls behind DXGI presentation, each one
// small step with plain types. The presenter's rules (which adapter, which flags, what
// a failure means) live in dxgi_presenter.cpp and run unchanged against a system that
// a test scripts; the Windows file makes the real calls, loading every library and
// entry point at run time so a system without them still starts.
//
// Call results are HRESULT values as int32_t: negative is a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

struct GameWindow;

// The two shared textures: the frame's colour, and its depth (with stencil).
enum class DxgiTarget : uint8_t { Colour = 0, Depth = 1 };

struct DxgiAdapterInfo {
    bool readable = true;  // false: the adapter's description could not be read
    std::string description;
    uint64_t dedicated_video_memory = 0;
    bool software = false;
};

class DxgiSystem {
public:
    virtual ~DxgiSystem() = default;

    // Looks up one WGL_NV_DX_interop entry point through the GL context; false: missing.
    virtual bool load_interop_function(std::string_view name) = 0;
    // dxgi.dll and d3d11.dll.
    virtual bool load_libraries() = 0;
    // CreateDXGIFactory1 and D3D11CreateDevice in them.
    virtual bool find_entry_points() = 0;
    // A factory that answers as IDXGIFactory2.
    virtual int32_t create_factory() = 0;
    // EnumAdapters1 at this index; nothing once the call fails.
    virtual std::optional<DxgiAdapterInfo> adapter(uint32_t index) = 0;
    // D3D11CreateDevice on that adapter with its immediate context; the adapters are
    // released afterwards either way.
    virtual int32_t create_device(uint32_t adapter_index) = 0;
    // IDXGIFactory5's answer on tearing; false where there is no IDXGIFactory5.
    virtual bool tearing_supported() = 0;
    // wglDXOpenDeviceNV with the device.
    virtual bool open_interop_device() = 0;
    // A flip-discard chain of two R8G8B8A8 buffers for the window.
    virtual int32_t create_swap_chain(uint32_t width, uint32_t height, bool allow_tearing) = 0;
    // Alt+Enter left to the game, and the factory released.
    virtual void finish_setup() = 0;

    virtual bool create_texture(DxgiTarget target, uint32_t width, uint32_t height) = 0;
    virtual void release_texture(DxgiTarget target) = 0;
    // wglDXRegisterObjectNV of the texture on that renderbuffer (colour written whole
    // each frame, depth read and written); 0 when refused.
    virtual uintptr_t register_texture(DxgiTarget target, uint32_t renderbuffer) = 0;
    virtual void unregister_object(uintptr_t handle) = 0;
    virtual bool lock_objects(std::span<const uintptr_t> handles) = 0;
    virtual bool unlock_objects(std::span<const uintptr_t> handles) = 0;

    // ResizeBuffers keeping the buffer count and format.
    virtual int32_t resize_buffers(uint32_t width, uint32_t height, bool allow_tearing) = 0;
    // The chain's back buffer with the colour texture copied in; false: no back buffer.
    virtual bool copy_to_back_buffer() = 0;
    virtual int32_t present(uint32_t sync_interval, bool allow_tearing) = 0;
};

// The system for this window's GL context. Only Windows has one: elsewhere the error
// "DXGI bestaat alleen op Windows". The window must outlive the system.
Result<std::unique_ptr<DxgiSystem>> dxgi_system_open(const GameWindow& window);
