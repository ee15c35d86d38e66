// The DXGI presenter's rules against a scripted system: what each failing step says,
// which adapter it takes, the depth fallback, the smallest target, the present flags
// and a lost lock. Nothing here needs Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/scripted_dxgi.h"

namespace {

// Matches a recorded call as one whole string, so a size or object number in the text must agree
// too: "colour 1x1" does not answer for "colour 640x1". The search covers everything recorded
// since the script was made or its list was last cleared.
bool called(const DxgiScript& s, const std::string& call) {
    return std::find(s.calls.begin(), s.calls.end(), call) != s.calls.end();
}

// Each case takes a fresh script, spoils one setting before creation starts, and expects both the
// exact message and counters back at zero.
TEST(DxgiPresenter, EachFailedStepSaysWhyAndLeavesNothingBehind) {
    struct Case {
        std::function<void(DxgiScript&)> script;
        std::string message;
    };
    // Result codes are written as unsigned hex and cast, because values from 0x80000000 up do not
    // fit a signed 32-bit literal. The message must print the same bits back: 0x887A0004 is stored
    // as a negative number, yet reads "(0x887a0004)".
    const Case cases[] = {
        {[](DxgiScript& s) { s.clip_control = false; }, "glClipControl ontbreekt (OpenGL 4.5 nodig)"},
        {[](DxgiScript& s) { s.missing_function = "wglDXOpenDeviceNV"; },
         "wglDXOpenDeviceNV ontbreekt (stuurprogramma ondersteunt WGL_NV_DX_interop niet)"},
        {[](DxgiScript& s) { s.missing_function = "wglDXUnlockObjectsNV"; },
         "wglDXUnlockObjectsNV ontbreekt (stuurprogramma ondersteunt WGL_NV_DX_interop niet)"},
        {[](DxgiScript& s) { s.libraries = false; }, "dxgi.dll of d3d11.dll niet gevonden"},
        {[](DxgiScript& s) { s.entry_points = false; }, "DXGI/Direct3D 11-functies niet gevonden"},
        {[](DxgiScript& s) { s.factory = static_cast<int32_t>(0x80004002u); },
         "geen DXGI 1.2 (Windows 8 of nieuwer nodig)"},
        {[](DxgiScript& s) { s.adapters.clear(); }, "geen grafische kaart gevonden via DXGI"},
        {[](DxgiScript& s) { s.adapters = {{true, "Basic Render Driver", 0, true}, {false, "", 1 << 30, false}}; },
         "geen grafische kaart gevonden via DXGI"},
        {[](DxgiScript& s) { s.device = static_cast<int32_t>(0x887A0004u); },
         "Direct3D 11 starten mislukt (0x887a0004)"},
        {[](DxgiScript& s) { s.interop = false; }, "OpenGL en Direct3D kunnen niet samenwerken op deze kaart"},
        {[](DxgiScript& s) { s.swap_chain = static_cast<int32_t>(0x80070057u); },
         "swapchain maken mislukt (0x80070057)"},
        {[](DxgiScript& s) { s.colour_texture = false; }, "beeld-texture maken mislukt"},
        {[](DxgiScript& s) { s.colour_register = false; }, "achterbuffer niet te koppelen aan OpenGL"},
        {[](DxgiScript& s) { s.framebuffer_status = 0x8CD6; }, "framebuffer onvolledig (0x8cd6)"},
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<DxgiScript>();
        c.script(*script);
        {
            // The result lives in an inner block, so it is already destroyed when the counters are
            // read below; whatever is still counted then has no owner left to release it.
            const Result<DxgiPresenter> made = scripted_presenter(script);
            ASSERT_FALSE(made.ok()) << c.message;
            EXPECT_EQ(made.error().message, c.message);
        }
        EXPECT_EQ(script->registered, 0) << c.message;
        EXPECT_EQ(script->textures, 0) << c.message;
        EXPECT_EQ(script->locked, 0) << c.message;
    }
}

// The choice is checked twice: by the index the device was created on and by the name the
// presenter reports.
TEST(DxgiPresenter, TakesTheHardwareAdapterWithMostDedicatedMemory) {
    struct Case {
        std::vector<DxgiAdapterInfo> adapters;
        uint32_t chosen;
        std::string name;
    };
    // 64-bit on purpose: 64 * gib is 2^36, which would not fit in 32 bits.
    const uint64_t gib = uint64_t{1} << 30;
    // The first two rows swap the same cards, so the index must move from 1 to 0 while the name
    // stays. Next, 64 GiB loses to 1 GiB when the entry's last field is true, equal memory keeps
    // the earlier entry, and an entry whose first field is false is passed over. The last name
    // holds ten characters with a zero after "Kaart", and is cut there.
    const Case cases[] = {
        {{{true, "Intel UHD", gib / 2, false}, {true, "GeForce", 8 * gib, false}}, 1, "GeForce"},
        {{{true, "GeForce", 8 * gib, false}, {true, "Intel UHD", gib / 2, false}}, 0, "GeForce"},
        {{{true, "Basic Render Driver", 64 * gib, true}, {true, "Radeon", gib, false}}, 1, "Radeon"},
        {{{true, "Eerste", gib, false}, {true, "Tweede", gib, false}}, 0, "Eerste"},
        {{{false, "", 64 * gib, false}, {true, "Leesbaar", gib, false}}, 1, "Leesbaar"},
        {{{true, std::string("Kaart\0rest", 10), gib, false}}, 0, "Kaart"},
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<DxgiScript>();
        script->adapters = c.adapters;
        const Result<DxgiPresenter> made = scripted_presenter(script);
        ASSERT_TRUE(made.ok()) << c.name;
        EXPECT_EQ(script->device_adapter, c.chosen) << c.name;
        EXPECT_EQ(made->adapter_name, c.name);
    }
}

TEST(DxgiPresenter, ADepthTextureThatCannotBeSharedBecomesAGlDepthBuffer) {
    struct Case {
        bool texture;
        bool shared;
    };
    // Sharing needs both steps to work. In the third case the depth texture is made but cannot be
    // registered, so a texture count of 1 also proves that it was released again before the
    // fallback.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        auto script = std::make_shared<DxgiScript>();
        script->depth_texture = c.texture;
        script->depth_register = c.shared;
        const Result<DxgiPresenter> made = scripted_presenter(script);
        ASSERT_TRUE(made.ok()) << made.error().message;
        const bool shared = c.texture && c.shared;
        EXPECT_EQ(made->registered.size(), shared ? 2u : 1u);
        EXPECT_EQ(script->textures, shared ? 2 : 1);
        EXPECT_EQ(called(*script, "attach depth-stencil 6"), shared);
        EXPECT_EQ(called(*script, "attach depth 6"), !shared);
        EXPECT_EQ(called(*script, "gl depth 800x600"), !shared);
        EXPECT_TRUE(called(*script, "attach colour 5"));
        EXPECT_EQ(script->locked, 0) << "the objects are let go until the frame starts";
    }
}

// Each side is raised to at least 1 on its own: 0x0 gives 1x1, and 640x0 gives 640x1 with the
// width kept.
TEST(DxgiPresenter, AMinimisedWindowKeepsOneByOneTargets) {
    auto script = std::make_shared<DxgiScript>();
    Result<DxgiPresenter> made = scripted_presenter(script, 0, 0);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(script->chain_sizes.back(), std::pair(1u, 1u));
    EXPECT_TRUE(called(*script, "colour 1x1"));

    ASSERT_TRUE(dxgi_presenter_resize(*made, 640, 0).ok());
    EXPECT_EQ(script->chain_sizes.back(), std::pair(640u, 1u));
    EXPECT_TRUE(called(*script, "colour 640x1"));
    // Two is one colour and one depth target; four would mean the set from before the resize is
    // still held.
    EXPECT_EQ(script->textures, 2) << "the old targets are released";
    EXPECT_EQ(script->registered, 2);
    const size_t resizes = script->chain_sizes.size();
    // Ends the frame that the resize above opened, since resize takes the lock and present gives
    // it back. The next resize then starts a new frame at an unchanged size.
    ASSERT_TRUE(dxgi_presenter_present(*made).ok());
    ASSERT_TRUE(dxgi_presenter_resize(*made, 640, 0).ok());
    EXPECT_EQ(script->chain_sizes.size(), resizes) << "the same size keeps the chain";
}

TEST(DxgiPresenter, AFrameIsDrawnIntoTheSharedTargetAndCopiedOut) {
    auto script = std::make_shared<DxgiScript>();
    Result<DxgiPresenter> made = scripted_presenter(script);
    ASSERT_TRUE(made.ok());
    // Drops the calls made during creation, so the list compared below is exactly one frame.
    script->calls.clear();
    // 800x600 is the size the presenter already has, so nothing is rebuilt and the call only opens
    // the frame, leaving the target locked for drawing.
    ASSERT_TRUE(dxgi_presenter_resize(*made, 800, 600).ok());
    EXPECT_EQ(script->locked, 1);
    ASSERT_TRUE(dxgi_presenter_present(*made).ok());
    // The order matters: under WGL_NV_DX_interop, Direct3D may not touch a shared object while
    // OpenGL holds its lock, so the copy has to follow the unlock.
    EXPECT_EQ(script->calls, (std::vector<std::string>{"lock", "bind 9", "clip upper", "bind 0", "clip lower",
                                                       "unlock", "copy"}));
    EXPECT_EQ(script->locked, 0);
}

TEST(DxgiPresenter, TearingOnlyWithoutVsyncAndWhereTheSystemAllowsIt) {
    struct Case {
        bool tearing;
        bool vsync;
        uint32_t interval;
        bool flag;
    };
    // The interval is 1 with vsync and 0 without. The flag needs tearing support and vsync off
    // together, as DXGI accepts a tearing present only at interval 0.
    const Case cases[] = {{true, false, 0, true}, {true, true, 1, false}, {false, false, 0, false},
                          {false, true, 1, false}};
    for (const Case& c : cases) {
        auto script = std::make_shared<DxgiScript>();
        script->tearing = c.tearing;
        Result<DxgiPresenter> made = scripted_presenter(script);
        ASSERT_TRUE(made.ok());
        EXPECT_EQ(made->tearing, c.tearing);
        EXPECT_FALSE(made->vsync) << "vsync starts off until the option says otherwise";
        made->vsync = c.vsync;
        // Differs from the size at creation, so the chain is really resized and records a second
        // tearing entry.
        ASSERT_TRUE(dxgi_presenter_resize(*made, 1024, 768).ok());
        ASSERT_TRUE(dxgi_presenter_present(*made).ok());
        EXPECT_EQ(script->presents.back(), std::pair(c.interval, c.flag)) << c.tearing << c.vsync;
        // The chain follows what the system supports, not the vsync setting, so vsync can change
        // later without a new chain. ResizeBuffers is given the flags anew, so the resize must
        // pass the same one as creation.
        EXPECT_EQ(script->chain_tearing, (std::vector<bool>{c.tearing, c.tearing})) << "creation and resize";
    }
}

TEST(DxgiPresenter, FailuresOfAFrameSayWhy) {
    struct Case {
        std::function<void(DxgiScript&)> script;
        bool in_resize;  // else in the present
        std::string message;
    };
    const Case cases[] = {
        {[](DxgiScript& s) { s.lock = false; }, true, "achterbuffer vastzetten mislukt"},
        {[](DxgiScript& s) { s.resize = static_cast<int32_t>(0x887A0005u); }, true,
         "swapchain van grootte veranderen mislukt (0x887a0005)"},
        {[](DxgiScript& s) { s.colour_texture = false; }, true, "beeld-texture maken mislukt"},
        {[](DxgiScript& s) { s.back_buffer = false; }, false, "achterbuffer niet te krijgen"},
        {[](DxgiScript& s) { s.present = static_cast<int32_t>(0x887A0001u); }, false,
         "beeld tonen mislukt (0x887a0001)"},
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<DxgiScript>();
        {
            Result<DxgiPresenter> made = scripted_presenter(script);
            ASSERT_TRUE(made.ok());
            // Spoiled only after a healthy creation, so a setting such as colour_texture, which
            // fails creation in the first test, here hits the rebuild.
            c.script(*script);
            // A new size forces the rebuild. For the present cases this step must still succeed,
            // or the failure would be blamed on the wrong call.
            const Result<void> resized = dxgi_presenter_resize(*made, 1920, 1080);
            if (c.in_resize) {
                ASSERT_FALSE(resized.ok()) << c.message;
                EXPECT_EQ(resized.error().message, c.message);
            } else {
                ASSERT_TRUE(resized.ok()) << c.message;
                const Result<void> presented = dxgi_presenter_present(*made);
                ASSERT_FALSE(presented.ok()) << c.message;
                EXPECT_EQ(presented.error().message, c.message);
            }
        }
        // Read once the presenter is gone: a frame that broke off halfway must not keep its
        // destructor from releasing the targets.
        EXPECT_EQ(script->registered, 0) << c.message;
        EXPECT_EQ(script->textures, 0) << c.message;
    }
}

}  // namespace
