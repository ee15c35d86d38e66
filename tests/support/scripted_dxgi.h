// A DXGI system whose every answer a test writes down beforehand, and which records
// what the presenter asked of it and of GL. The script outlives the presenter that
// owns the system, so a test reads what was left registered after a drop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dxgi_presenter.h"

// Two fakes share one script through a shared_ptr: ScriptedDxgi, and the GL functions from
// scripted_dxgi_gl. Both look up an answer when they are called and note what happened in the same
// object, so `calls` shows DXGI steps and GL steps interleaved in the order they were made. The
// counters go up on success and down on release, so a value other than zero after the presenter is
// gone shows what it left behind. A test fills in the answers, builds the presenter with
// scripted_presenter, and may change most answers between steps to make a later one fail.
struct DxgiScript {
    // Answers.
    std::string missing_function;  // this interop entry point is not there
    bool libraries = true;
    bool entry_points = true;
    int32_t factory = 0;
    std::vector<DxgiAdapterInfo> adapters = {{true, "Kaart", uint64_t{1} << 30, false}};
    int32_t device = 0;
    bool tearing = false;
    bool interop = true;
    int32_t swap_chain = 0;
    bool colour_texture = true;
    bool colour_register = true;
    bool depth_texture = true;
    bool depth_register = true;
    uint32_t framebuffer_status = 0x8CD5;  // complete
    bool lock = true;
    int32_t resize = 0;
    bool back_buffer = true;
    int32_t present = 0;
    // Read once, when scripted_dxgi_gl builds its functions; a change after that has no effect.
    bool clip_control = true;

    // What happened.
    std::vector<std::string> calls;
    // Stays empty until a device is asked for, and is filled in even when `device` answers with a
    // failure.
    std::optional<uint32_t> device_adapter;
    std::vector<std::pair<uint32_t, uint32_t>> chain_sizes;  // creation, then each resize
    std::vector<bool> chain_tearing;
    std::vector<std::pair<uint32_t, bool>> presents;  // sync interval, tearing flag
    int registered = 0;                              // registered and not yet unregistered
    int textures = 0;                                // created and not yet released
    int locked = 0;                                  // lock calls minus unlock calls
    // Starts above 0 because register_texture returns 0 for a refusal; each success takes the next
    // number (100, 101, ...), so no handle is given out twice.
    uintptr_t next_handle = 100;
};

class ScriptedDxgi final : public DxgiSystem {
public:
    explicit ScriptedDxgi(std::shared_ptr<DxgiScript> script) : s_(std::move(script)) {}

    bool load_interop_function(std::string_view name) override { return name != s_->missing_function; }
    bool load_libraries() override { return s_->libraries; }
    bool find_entry_points() override { return s_->entry_points; }
    int32_t create_factory() override { return s_->factory; }
    std::optional<DxgiAdapterInfo> adapter(uint32_t index) override {
        // The end of the list is an empty answer, so a test sets the number of adapters by the
        // size of the vector.
        if (index >= s_->adapters.size()) return std::nullopt;
        return s_->adapters[index];
    }
    int32_t create_device(uint32_t adapter_index) override {
        s_->device_adapter = adapter_index;
        return s_->device;
    }
    bool tearing_supported() override { return s_->tearing; }
    bool open_interop_device() override { return s_->interop; }
    int32_t create_swap_chain(uint32_t width, uint32_t height, bool allow_tearing) override {
        // Noted before the answer is given, so a refused creation still leaves its size and
        // tearing flag.
        s_->chain_sizes.emplace_back(width, height);
        s_->chain_tearing.push_back(allow_tearing);
        return s_->swap_chain;
    }
    void finish_setup() override { s_->calls.push_back("finish"); }
    bool create_texture(DxgiTarget target, uint32_t width, uint32_t height) override {
        const bool colour = target == DxgiTarget::Colour;
        // A refusal returns before anything is noted: neither the count nor `calls` shows the
        // attempt.
        if (!(colour ? s_->colour_texture : s_->depth_texture)) return false;
        ++s_->textures;
        s_->calls.push_back(std::string(colour ? "colour " : "depth ") + std::to_string(width) + "x" +
                            std::to_string(height));
        return true;
    }
    // Colour and depth share one count, so the target does not matter here.
    void release_texture(DxgiTarget) override { --s_->textures; }
    uintptr_t register_texture(DxgiTarget target, uint32_t) override {
        if (!(target == DxgiTarget::Colour ? s_->colour_register : s_->depth_register)) return 0;
        ++s_->registered;
        return s_->next_handle++;
    }
    void unregister_object(uintptr_t) override { --s_->registered; }
    bool lock_objects(std::span<const uintptr_t>) override {
        // Noted before the answer: a refused lock appears in `calls` but does not raise `locked`.
        s_->calls.push_back("lock");
        if (!s_->lock) return false;
        ++s_->locked;
        return true;
    }
    bool unlock_objects(std::span<const uintptr_t>) override {
        s_->calls.push_back("unlock");
        // Lowered without a check, so an unlock with no successful lock before it shows as a
        // negative count.
        --s_->locked;
        return true;
    }
    int32_t resize_buffers(uint32_t width, uint32_t height, bool allow_tearing) override {
        // Goes into the same lists as the creation: 800x600 followed by a resize to 1024x768
        // leaves two entries, in that order.
        s_->chain_sizes.emplace_back(width, height);
        s_->chain_tearing.push_back(allow_tearing);
        return s_->resize;
    }
    bool copy_to_back_buffer() override {
        s_->calls.push_back("copy");
        return s_->back_buffer;
    }
    int32_t present(uint32_t sync_interval, bool allow_tearing) override {
        // Kept in a list of its own and not in `calls`, so `calls` does not tell where a present
        // fell among the other steps.
        s_->presents.emplace_back(sync_interval, allow_tearing);
        return s_->present;
    }

private:
    std::shared_ptr<DxgiScript> s_;
};

// GL calls that land in the script's call list as short words.
inline DxgiGl scripted_dxgi_gl(const std::shared_ptr<DxgiScript>& s) {
    DxgiGl gl;
    gl.gen_renderbuffers = [](int32_t count, uint32_t* names) {
        // Numbers start at 5 on every call, so a request for two gives 5 and 6, and a test can
        // expect fixed names in the "attach" lines.
        for (int32_t i = 0; i < count; ++i) names[i] = 5 + static_cast<uint32_t>(i);
    };
    // Writes the first name only, whatever the count; 9 keeps it apart from the first renderbuffer
    // names in `calls`.
    gl.gen_framebuffers = [](int32_t, uint32_t* names) { names[0] = 9; };
    // The lambda holds its own shared_ptr, so the script stays alive as long as these functions
    // do.
    gl.bind_framebuffer = [s](uint32_t, uint32_t framebuffer) {
        s->calls.push_back("bind " + std::to_string(framebuffer));
    };
    gl.bind_renderbuffer = [](uint32_t, uint32_t) {};
    gl.renderbuffer_storage = [s](uint32_t, uint32_t, int32_t width, int32_t height) {
        s->calls.push_back("gl depth " + std::to_string(width) + "x" + std::to_string(height));
    };
    gl.framebuffer_renderbuffer = [s](uint32_t, uint32_t attachment, uint32_t, uint32_t renderbuffer) {
        // Any attachment point other than the two tested for is written as "depth".
        const char* point = attachment == 0x8CE0 ? "colour" : attachment == 0x821A ? "depth-stencil" : "depth";
        s->calls.push_back(std::string("attach ") + point + " " + std::to_string(renderbuffer));
    };
    gl.check_framebuffer_status = [s](uint32_t) { return s->framebuffer_status; };
    // Without it the member stays as DxgiGl leaves it by default, which stands for a GL that lacks
    // the function.
    if (s->clip_control) {
        gl.clip_control = [s](uint32_t origin, uint32_t) {
            s->calls.push_back(origin == 0x8CA2 ? "clip upper" : "clip lower");
        };
    }
    return gl;
}

inline Result<DxgiPresenter> scripted_presenter(const std::shared_ptr<DxgiScript>& s, uint32_t width = 800,
                                                uint32_t height = 600) {
    return dxgi_presenter_new(std::make_unique<ScriptedDxgi>(s), scripted_dxgi_gl(s), width, height);
}
