/*
 * Keeps the Direct3D device, swap chain and two shared textures in one object and drives them
 * through COM and WGL calls. Each step relies on earlier ones having succeeded: libraries and
 * entry points, factory, adapters, device, interop device, swap chain, and then finish_setup,
 * which drops the factory. For a frame, the registered textures are locked while OpenGL draws into
 * them and unlocked again, after which the colour texture is copied to the back buffer and
 * presented. The caller must keep this order and stop at a failure.
 */
#include "platform/dxgi_system.h"

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <dxgi1_5.h>

#include <vector>

#include "platform/utf16_win32.h"
#include "platform/window.h"

namespace {

// The entry points of WGL_NV_DX_interop, as the extension defines them.
using DxOpenDevice = HANDLE(WINAPI*)(void* dx_device);
using DxCloseDevice = BOOL(WINAPI*)(HANDLE device);
using DxRegisterObject = HANDLE(WINAPI*)(HANDLE device, void* dx_object, UINT name, UINT type, UINT access);
using DxUnregisterObject = BOOL(WINAPI*)(HANDLE device, HANDLE object);
using DxLockObjects = BOOL(WINAPI*)(HANDLE device, INT count, HANDLE* objects);

using CreateFactory1 = HRESULT(WINAPI*)(REFIID, void**);
using CreateD3d11Device = HRESULT(WINAPI*)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*,
                                           UINT, UINT, ID3D11Device**, D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);

// The OpenGL and WGL_NV_DX_interop values are spelled out because windows.h does not define them.
constexpr UINT kWglRenderbuffer = 0x8D41;
constexpr UINT kWglAccessReadWrite = 0x0001;
constexpr UINT kWglAccessWriteDiscard = 0x0002;

// Takes the pointer by reference and leaves it null, so a second release does nothing and the slot
// can be filled again.
template <class T>
void release_com(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// A missing name gives null, which passes through the casts unchanged; find_entry_points tests for
// it.
template <class F>
F entry_point(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class Win32DxgiSystem final : public DxgiSystem {
public:
    explicit Win32DxgiSystem(const GameWindow& window) : window_(window) {}

    // The device goes after what was made from it: textures, interop link, swap chain and context.
    // Any of these may still be null when setup stopped halfway, which the checks and release_com
    // allow for.
    ~Win32DxgiSystem() override {
        release_com(textures_[0]);
        release_com(textures_[1]);
        if (interop_device_ != nullptr && close_device_ != nullptr) close_device_(interop_device_);
        release_com(swap_chain_);
        release_com(context_);
        release_com(device_);
        release_adapters();
        release_com(factory_);
    }

    bool load_interop_function(std::string_view name) override {
        // A string_view need not end in a NUL, and the lookup takes a C string.
        const std::string text(name);
        void* address = gl_load_function(window_, text.c_str());
        if (address == nullptr) return false;
        // The name picks the slot to fill. A name outside these five still answers true when the
        // lookup finds it, but its address is not kept.
        if (name == "wglDXOpenDeviceNV") open_device_ = reinterpret_cast<DxOpenDevice>(address);
        if (name == "wglDXRegisterObjectNV") register_object_ = reinterpret_cast<DxRegisterObject>(address);
        if (name == "wglDXUnregisterObjectNV") unregister_object_ = reinterpret_cast<DxUnregisterObject>(address);
        if (name == "wglDXLockObjectsNV") lock_objects_ = reinterpret_cast<DxLockObjects>(address);
        if (name == "wglDXUnlockObjectsNV") unlock_objects_ = reinterpret_cast<DxLockObjects>(address);
        // Closing the device is not needed to present, only to let go cleanly.
        if (close_device_ == nullptr) {
            close_device_ = reinterpret_cast<DxCloseDevice>(gl_load_function(window_, "wglDXCloseDeviceNV"));
        }
        return true;
    }

    bool load_libraries() override {
        dxgi_ = LoadLibraryA("dxgi.dll");
        d3d11_ = LoadLibraryA("d3d11.dll");
        return dxgi_ != nullptr && d3d11_ != nullptr;
    }

    bool find_entry_points() override {
        create_factory_ = entry_point<CreateFactory1>(dxgi_, "CreateDXGIFactory1");
        create_device_ = entry_point<CreateD3d11Device>(d3d11_, "D3D11CreateDevice");
        return create_factory_ != nullptr && create_device_ != nullptr;
    }

    // Asking for IDXGIFactory2 at once makes this step fail on an older DXGI, so create_swap_chain
    // can use CreateSwapChainForHwnd without another check.
    int32_t create_factory() override {
        return create_factory_(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory_));
    }

    std::optional<DxgiAdapterInfo> adapter(uint32_t index) override {
        IDXGIAdapter1* adapter = nullptr;
        if (FAILED(factory_->EnumAdapters1(index, &adapter)) || adapter == nullptr) return std::nullopt;
        // Makes room for the slot: index 2 on an empty list gives three slots, the first two null.
        if (adapters_.size() <= index) adapters_.resize(index + 1, nullptr);
        // Stored before the description is read, so an adapter with an unreadable description
        // keeps its index and create_device can still use it.
        adapters_[index] = adapter;
        DXGI_ADAPTER_DESC1 description{};
        DxgiAdapterInfo info;
        if (FAILED(adapter->GetDesc1(&description))) {
            info.readable = false;
            return info;
        }
        // The description is a fixed array, so the scan is bounded by its size as well as by the
        // closing NUL.
        size_t length = 0;
        while (length < std::size(description.Description) && description.Description[length] != 0) ++length;
        std::optional<std::string> text = wide_to_utf8(std::wstring_view(description.Description, length));
        // Text that cannot be converted counts as unreadable too; the memory size and software
        // flag then keep their defaults.
        if (!text) {
            info.readable = false;
            return info;
        }
        info.description = std::move(*text);
        info.dedicated_video_memory = description.DedicatedVideoMemory;
        info.software = (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
        return info;
    }

    int32_t create_device(uint32_t adapter_index) override {
        IDXGIAdapter1* adapter = adapter_index < adapters_.size() ? adapters_[adapter_index] : nullptr;
        // Direct3D refuses an explicit adapter with any driver type other than UNKNOWN. The null
        // list of feature levels leaves the choice to the runtime's default order.
        const HRESULT result = create_device_(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0,
                                              D3D11_SDK_VERSION, &device_, nullptr, &context_);
        // This empties the list after a failure too, so trying another adapter means enumerating
        // again with adapter().
        release_adapters();
        return result;
    }

    // Must run before finish_setup, which releases the factory it asks.
    bool tearing_supported() override {
        IDXGIFactory5* factory5 = nullptr;
        if (FAILED(factory_->QueryInterface(__uuidof(IDXGIFactory5), reinterpret_cast<void**>(&factory5)))) {
            return false;
        }
        // CheckFeatureSupport fills a four-byte BOOL and is told its size, so a C++ bool would not
        // do.
        BOOL allowed = FALSE;
        const HRESULT result =
            factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed, sizeof(allowed));
        release_com(factory5);
        return SUCCEEDED(result) && allowed != FALSE;
    }

    bool open_interop_device() override {
        interop_device_ = open_device_(device_);
        return interop_device_ != nullptr;
    }

    int32_t create_swap_chain(uint32_t width, uint32_t height, bool allow_tearing) override {
        // The window of the context the frames are drawn with.
        window_handle_ = WindowFromDC(wglGetCurrentDC());
        DXGI_SWAP_CHAIN_DESC1 description{};
        description.Width = width;
        description.Height = height;
        // The same format as the colour texture, because CopyResource does not convert between
        // formats.
        description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        description.Stereo = FALSE;
        // Flip-model chains cannot be multisampled.
        description.SampleDesc.Count = 1;
        description.SampleDesc.Quality = 0;
        description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        // Two is the fewest buffers a flip-model chain accepts.
        description.BufferCount = 2;
        description.Scaling = DXGI_SCALING_STRETCH;
        description.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
        description.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
        // Tearing is settled when the chain is made: present may ask for it only on a chain with
        // this flag, and resize_buffers must be given the same choice.
        description.Flags = allow_tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0;
        return factory_->CreateSwapChainForHwnd(device_, window_handle_, &description, nullptr, nullptr, &swap_chain_);
    }

    // Needs the window handle stored by create_swap_chain, and the factory that made the chain, so
    // it comes after that call and before the release.
    void finish_setup() override {
        factory_->MakeWindowAssociation(window_handle_, DXGI_MWA_NO_ALT_ENTER);
        release_com(factory_);
    }

    bool create_texture(DxgiTarget target, uint32_t width, uint32_t height) override {
        const bool colour = target == DxgiTarget::Colour;
        D3D11_TEXTURE2D_DESC description{};
        description.Width = width;
        description.Height = height;
        description.MipLevels = 1;
        description.ArraySize = 1;
        description.Format = colour ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_D24_UNORM_S8_UINT;
        description.SampleDesc.Count = 1;
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags = colour ? D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE : D3D11_BIND_DEPTH_STENCIL;
        ID3D11Texture2D*& texture = textures_[static_cast<size_t>(target)];
        // The old texture goes first, so the slot is null if creation fails. An interop handle
        // made from the old texture does not carry over; the new one must be registered again.
        release_com(texture);
        return SUCCEEDED(device_->CreateTexture2D(&description, nullptr, &texture)) && texture != nullptr;
    }

    void release_texture(DxgiTarget target) override { release_com(textures_[static_cast<size_t>(target)]); }

    uintptr_t register_texture(DxgiTarget target, uint32_t renderbuffer) override {
        // Write-discard lets the driver drop the old colour at each lock, so a frame must cover
        // the whole texture. Depth keeps its contents.
        const UINT access = target == DxgiTarget::Colour ? kWglAccessWriteDiscard : kWglAccessReadWrite;
        HANDLE handle = register_object_(interop_device_, textures_[static_cast<size_t>(target)], renderbuffer,
                                         kWglRenderbuffer, access);
        // A null handle becomes 0, the interface's sign of refusal.
        return reinterpret_cast<uintptr_t>(handle);
    }

    void unregister_object(uintptr_t handle) override {
        unregister_object_(interop_device_, reinterpret_cast<HANDLE>(handle));
    }

    // OpenGL may use the renderbuffers only between lock and unlock, and Direct3D may use the
    // textures only outside that span, so copy_to_back_buffer belongs after the unlock.
    bool lock_objects(std::span<const uintptr_t> handles) override { return call_on(lock_objects_, handles); }
    bool unlock_objects(std::span<const uintptr_t> handles) override { return call_on(unlock_objects_, handles); }

    // DXGI refuses to resize while a reference to a back buffer is held, which is why
    // copy_to_back_buffer releases its own before returning.
    int32_t resize_buffers(uint32_t width, uint32_t height, bool allow_tearing) override {
        return swap_chain_->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN,
                                          allow_tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0);
    }

    bool copy_to_back_buffer() override {
        ID3D11Texture2D* back = nullptr;
        if (FAILED(swap_chain_->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back))) ||
            back == nullptr) {
            return false;
        }
        // CopyResource needs equal sizes, so the colour texture and the chain must be resized
        // together.
        context_->CopyResource(back, textures_[0]);
        release_com(back);
        return true;
    }

    // DXGI accepts the tearing flag only with a sync interval of 0, so the caller must pair the
    // two.
    int32_t present(uint32_t sync_interval, bool allow_tearing) override {
        return swap_chain_->Present(sync_interval, allow_tearing ? DXGI_PRESENT_ALLOW_TEARING : 0);
    }

private:
    void release_adapters() {
        for (IDXGIAdapter1*& adapter : adapters_) release_com(adapter);
        adapters_.clear();
    }

    // Copies the handles because the driver takes a mutable HANDLE array, while the span holds
    // constant integers.
    bool call_on(DxLockObjects function, std::span<const uintptr_t> handles) {
        std::vector<HANDLE> objects;
        objects.reserve(handles.size());
        for (uintptr_t handle : handles) objects.push_back(reinterpret_cast<HANDLE>(handle));
        return function(interop_device_, static_cast<INT>(objects.size()), objects.data()) != FALSE;
    }

    const GameWindow& window_;
    HWND window_handle_ = nullptr;
    DxOpenDevice open_device_ = nullptr;
    DxCloseDevice close_device_ = nullptr;
    DxRegisterObject register_object_ = nullptr;
    DxUnregisterObject unregister_object_ = nullptr;
    DxLockObjects lock_objects_ = nullptr;
    DxLockObjects unlock_objects_ = nullptr;
    HMODULE dxgi_ = nullptr;
    HMODULE d3d11_ = nullptr;
    CreateFactory1 create_factory_ = nullptr;
    CreateD3d11Device create_device_ = nullptr;
    // Held from create_factory until finish_setup.
    IDXGIFactory2* factory_ = nullptr;
    // Indexed by EnumAdapters1's numbering; the references are owned here until create_device.
    std::vector<IDXGIAdapter1*> adapters_;
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* context_ = nullptr;
    IDXGISwapChain1* swap_chain_ = nullptr;
    HANDLE interop_device_ = nullptr;
    // Indexed by DxgiTarget: 0 is colour, 1 is depth.
    ID3D11Texture2D* textures_[2] = {};
};

}  // namespace

// Only stores the window; no library is loaded yet, so opening succeeds even where DXGI is absent.
Result<std::unique_ptr<DxgiSystem>> dxgi_system_open(const GameWindow& window) {
    return std::unique_ptr<DxgiSystem>(std::make_unique<Win32DxgiSystem>(window));
}
