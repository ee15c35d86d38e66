// The synthesised start-up sounds against an independent float32 reference (numpy),
// and the shape the game relies on: lengths, peaks, the jingle's quiet end.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "client/startup_sounds.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"

namespace {

// Turns samples back into the 16-bit steps they came from. Rounding matters: a step divided by
// 32767 and multiplied again may land just under the whole number, and a plain cast would then
// lose one step.
std::vector<int> as_steps(const PcmBuffer& sound) {
    std::vector<int> out;
    for (float s : sound.samples) out.push_back(static_cast<int>(std::lround(s * 32767.0f)));
    return out;
}

// The loudest step in either direction, or 0 for an empty sound. The steps are ints, so even
// -32768 has an absolute value that fits.
int peak(const std::vector<int>& steps) {
    int largest = 0;
    for (int s : steps) largest = std::max(largest, std::abs(s));
    return largest;
}

TEST(StartupSounds, LengthsPeaksAndTheSilentEnd) {
    // The shared pointers are kept in named variables because the references below point into the
    // buffers they hold.
    const SharedPcm click_pcm = startup_click_sound(), jingle_pcm = startup_jingle();
    const PcmBuffer& click = *click_pcm;
    const PcmBuffer& jingle = *jingle_pcm;
    EXPECT_EQ(click.samples.size(), kStartupClickSamples);
    EXPECT_EQ(jingle.samples.size(), kStartupJingleSamples);
    EXPECT_EQ(click.rate, 44100u);
    EXPECT_EQ(click.channels, 1u);
    const std::vector<int> click_steps = as_steps(click);
    const std::vector<int> jingle_steps = as_steps(jingle);
    EXPECT_EQ(peak(click_steps), 13762);  // 0.42 x 32767, truncated
    EXPECT_EQ(peak(jingle_steps), 16383);  // 0.5 x 32767, truncated
    EXPECT_EQ(jingle.samples.back(), 0.0f);
    // Every sample went through 16 bits.
    for (size_t i = 0; i < jingle.samples.size(); i += 97)
        EXPECT_EQ(jingle.samples[i], static_cast<float>(jingle_steps[i]) / 32767.0f) << i;
}

TEST(StartupSounds, NormaliseTruncatesTowardZeroAndClamps) {
    // Half scale gives 16383.5 and loses its fraction on both sides of zero, where rounding down
    // would give -16384. -1.0 becomes -32767, so -32768 is reached only by clamping, as -3.0
    // shows. The last sample comes to about 0.33 of a step and becomes 0.
    const float samples[] = {0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -3.0f, 0.00001f};
    EXPECT_EQ(pcm_normalise_i16(samples, 1.0f, 1.0f),
              (std::vector<int16_t>{16383, -16383, 32767, -32767, 32767, -32768, 0}));
}

TEST(StartupSounds, MatchTheFloat32ReferenceWithinOneStep) {
    ZARN_SKIP_ON_WINDOWS("starts python3 with numpy");
    // Debian's numpy belongs to the system's Python, which another python3 on the
    // path may hide.
    const ReferenceRun run = reference_run(
        "p=python3; $p -c 'import numpy' 2>/dev/null || p=/usr/bin/python3; "
        "$p '" + test_source_path("/tests/tools/startup_sounds_reference.py") + "' 2>&1");
    // The command sends Python's errors into the output, so a missing numpy can be told from other
    // failures. Only that one skips the test; the rest fail at the status check.
    if (run.status != 0 && run.output.find("No module named 'numpy'") != std::string::npos)
        GTEST_SKIP() << "the reference needs numpy (Debian python3-numpy)";
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    // The order must match the script's lines, one sound to a line: the click, then the jingle.
    const SharedPcm sounds[] = {startup_click_sound(), startup_jingle()};
    for (const SharedPcm& shared : sounds) {
        const PcmBuffer& sound = *shared;
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream numbers(line);
        std::vector<int> reference;
        for (int v; numbers >> v;) reference.push_back(v);
        const std::vector<int> ours = as_steps(sound);
        // Equal lengths are required before the loop, which uses one index for both lists.
        ASSERT_EQ(ours.size(), reference.size());
        size_t off = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            // A difference of one step is allowed. Beyond that every sample is counted, but only
            // the first five are printed, so a wholly different sound doesn't flood the log.
            if (std::abs(ours[i] - reference[i]) > 1 && off++ < 5)
                ADD_FAILURE() << "sample " << i << ": " << ours[i] << " against " << reference[i];
        }
        EXPECT_EQ(off, 0u);
    }
}

}  // namespace
