// The game's DXGI output over a scripted system: the start-up line, the fall back to
// the buffer swap in the very frame DXGI fails, the frame a failed present loses, and
// the vsync option reaching the presenter.
#include <gtest/gtest.h>

#include "client/dxgi_output.h"
#include "client/game_log.h"
#include "support/platform_skip.h"
#include "support/scripted_dxgi.h"

namespace {

// Takes over the game's log for as long as it lives and hands the earlier target back in its
// destructor, so a test declares it before the first call that may log. The redirect's lambda
// captures this, so the object has to stay where it was built.
struct CapturedLog {
    std::vector<std::string> lines;
    // The member order matters: lines is initialised before the redirect that writes into it.
    GameLogTarget before = game_log_redirect({"", [this](std::string_view line) {
                                                  std::string text(line);
                                                  // One trailing newline is dropped, so the tests can
                                                  // compare lines as plain text.
                                                  if (!text.empty() && text.back() == '\n') text.pop_back();
                                                  lines.push_back(std::move(text));
                                              }});
    ~CapturedLog() { game_log_redirect(std::move(before)); }
};

// Frames through the output: each "swap" or "dxgi" as the frame went out.
struct Frames {
    std::vector<std::string> shown;
    void run(DxgiOutput& output) {
        // The answer is kept before presenting, because a failing present can drop
        // output.presenter. Afterwards the presenter alone could not tell a refused preparation
        // from a lost frame.
        const bool through_dxgi = dxgi_output_prepare(output, 800, 600);
        const size_t before = shown.size();
        dxgi_output_present(output, [this] { shown.push_back("swap"); });
        if (!through_dxgi) return;
        EXPECT_EQ(shown.size(), before) << "a frame that went to DXGI is not swapped as well";
        // The presenter survives only a present that worked. After a failed one nothing is
        // recorded, so a lost frame shows up as no entry at all.
        if (output.presenter) shown.push_back("dxgi");
    }
};

TEST(DxgiOutput, StartingSaysWhereFramesGo) {
    CapturedLog log;
    auto script = std::make_shared<DxgiScript>();
    // The cast comes before the shift because 8 << 30 is 8,589,934,592, more than a 32-bit int
    // holds.
    script->adapters = {{true, "GeForce RTX", uint64_t{8} << 30, false}};
    script->tearing = true;
    const DxgiOutput started = dxgi_output_start(scripted_presenter(script));
    EXPECT_TRUE(started.presenter.has_value());
    auto refused = std::make_shared<DxgiScript>();
    refused->missing_function = "wglDXOpenDeviceNV";
    const DxgiOutput fallback = dxgi_output_start(scripted_presenter(refused));
    EXPECT_FALSE(fallback.presenter.has_value());
    // Comparing the whole vector also proves that each of the two starts wrote exactly one line.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Weergave: DXGI op GeForce RTX (tearing: ja)",
                             "DXGI-weergave niet beschikbaar (wglDXOpenDeviceNV ontbreekt (stuurprogramma "
                             "ondersteunt WGL_NV_DX_interop niet)); gewone OpenGL-weergave.",
                         }));
}

TEST(DxgiOutput, OutsideWindowsThereIsNoDxgi) {
    ZARN_SKIP_ON_WINDOWS("the Windows system answers for itself");
    CapturedLog log;
    // A default window and empty GL functions are enough, since the refusal expected here is about
    // the platform.
    const GameWindow window;
    const DxgiOutput output = dxgi_output_start(dxgi_presenter_for_window(window, GlFunctions{}));
    EXPECT_FALSE(output.presenter.has_value());
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "DXGI-weergave niet beschikbaar (DXGI bestaat alleen op Windows); gewone OpenGL-weergave."});
}

TEST(DxgiOutput, AFailedPreparationSwapsThatFrameAndEveryOneAfter) {
    CapturedLog log;
    auto script = std::make_shared<DxgiScript>();
    DxgiOutput output = dxgi_output_start(scripted_presenter(script));
    Frames frames;
    frames.run(output);
    // The lock fails between frames one and two, so the frame being prepared falls to the swap
    // itself, giving dxgi, swap, swap.
    script->lock = false;
    frames.run(output);
    script->lock = true;  // DXGI does not come back once stopped
    frames.run(output);
    EXPECT_EQ(frames.shown, (std::vector<std::string>{"dxgi", "swap", "swap"}));
    EXPECT_EQ(log.lines.back(),
              "DXGI-weergave gestopt: achterbuffer vastzetten mislukt. Zet dxgi=false in zarn-settings.txt als het "
              "beeld zwart blijft.");
    // The script's counts must be back at zero once DXGI has stopped, even though one frame had
    // already gone out through it.
    EXPECT_EQ(script->registered, 0);
    EXPECT_EQ(script->textures, 0);
}

TEST(DxgiOutput, AFailedPresentLosesThatFrameOnly) {
    CapturedLog log;
    auto script = std::make_shared<DxgiScript>();
    DxgiOutput output = dxgi_output_start(scripted_presenter(script));
    Frames frames;
    // An HRESULT with its top bit set is negative as int32_t and means failure. The log has to
    // print the same 32 bits as unsigned hex.
    script->present = static_cast<int32_t>(0x887A0007u);
    frames.run(output);
    EXPECT_TRUE(frames.shown.empty()) << "the frame is lost, not swapped";
    EXPECT_FALSE(output.presenter.has_value());
    frames.run(output);
    EXPECT_EQ(frames.shown, std::vector<std::string>{"swap"});
    EXPECT_EQ(log.lines.back(), "DXGI-weergave gestopt: beeld tonen mislukt (0x887a0007)");
}

TEST(DxgiOutput, TheVsyncOptionReachesThePresenter) {
    CapturedLog log;
    auto script = std::make_shared<DxgiScript>();
    script->tearing = true;
    DxgiOutput output = dxgi_output_start(scripted_presenter(script));
    Frames frames;
    frames.run(output);
    dxgi_output_set_vsync(output, true);
    frames.run(output);
    dxgi_output_set_vsync(output, false);
    frames.run(output);
    // Each pair is one present: {0, true} with vsync off and {1, false} with it on. DXGI accepts
    // the tearing flag only with sync interval 0, so both values must change together. The script
    // has to offer tearing, or the true entries could not appear.
    EXPECT_EQ(script->presents, (std::vector<std::pair<uint32_t, bool>>{{0, true}, {1, false}, {0, true}}));
    DxgiOutput none;
    dxgi_output_set_vsync(none, true);  // without a presenter nothing happens
    EXPECT_FALSE(none.presenter.has_value());
}

}  // namespace
