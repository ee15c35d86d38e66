// Our decoder against libvorbisfile on sounds made at test time: same frame count as
// ov_pcm_total and as ov_read_float returns, every sample within float rounding.
#include "vorbis_reference.h"

#include <algorithm>
#include <cmath>

namespace {

using Bytes = std::vector<uint8_t>;

// Both sides use the same floor table, so what is left is float rounding in the
// transform and the residue sums: a millionth of the sound's peak.
constexpr float kTolerance = 1e-6f;

struct Case {
    std::string name;
    uint32_t rate;
    unsigned channels;
    std::string signal;  // sox synth arguments
    int quality;
};

void expect_file_matches(const std::filesystem::path& path) {
#if ZARN_HAVE_VORBIS_REFERENCE
    const DecodedSound reference = decode_with_reference(path);
    ASSERT_TRUE(reference.ok);
    const DecodedSound ours = decode_with_ours(read_file_bytes(path));
    ASSERT_TRUE(ours.ok) << ours.error;
    EXPECT_EQ(ours.channels, reference.channels);
    EXPECT_EQ(ours.rate, reference.rate);
    ASSERT_EQ(static_cast<int64_t>(reference.frames()), reference.reference_total);
    ASSERT_EQ(ours.frames(), reference.frames());
    float peak = 0;
    float worst = 0;
    uint64_t worst_at = 0;
    for (uint64_t ch = 0; ch < ours.channels; ++ch) {
        for (uint64_t i = 0; i < ours.frames(); ++i) {
            peak = std::max(peak, std::fabs(reference.samples[ch][i]));
            const float d = std::fabs(ours.samples[ch][i] - reference.samples[ch][i]);
            if (d > worst) {
                worst = d;
                worst_at = i;
            }
        }
    }
    EXPECT_LE(worst, kTolerance * peak) << "at frame " << worst_at << ", peak " << peak;
#else
    (void)path;
#endif
}

void expect_same_as_reference(const SoundFolder& folder, const Case& c) {
    SCOPED_TRACE(c.name);
    const auto path = folder.encode(c.name, c.rate, c.channels, c.signal, c.quality);
    ASSERT_FALSE(path.empty()) << "sox or oggenc failed";
    expect_file_matches(path);
    // oggenc starts every stream with a short block, so no stream here depends on how
    // a first long block is handled.
    const Bytes file = read_file_bytes(path);
    auto stream = vorbis_open_stream_borrowed(file);
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE(vorbis_decode_next(*stream).has_value());
    EXPECT_EQ(stream->prev_blockflag, std::optional<bool>(false));
}

const std::string kSineSweep = "synth 2 sine 220-3000 sine 330";

TEST(VorbisReference, EveryQualityMatches) {
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
    SoundFolder folder;
    for (int q = -1; q <= 10; ++q) {
        expect_same_as_reference(folder, {"stereo_q" + std::to_string(q), 44100, 2, kSineSweep, q});
    }
}

TEST(VorbisReference, RatesChannelsAndSignalsMatch) {
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
    SoundFolder folder;
    const std::vector<Case> cases = {
        {"mono_8k_sine", 8000, 1, "synth 1 sine 440", -1},
        {"mono_22k_pink", 22050, 1, "synth 1.5 pinknoise", 3},
        {"stereo_48k_sweep", 48000, 2, "synth 1.2 sine 50-15000 sine 15000-50", 5},
        {"six_48k", 48000, 6, "synth 1 sine 100 sine 200 pinknoise sine 400 sine 800-900 sine 1600", 4},
        {"six_22k_q10", 22050, 6, "synth 0.7 sine 300 pinknoise sine 500 whitenoise sine 700 sine 60", 10},
        {"mono_44k_silence", 44100, 1, "synth 1 sine 440 vol 0", 2},
        {"stereo_8k_q0", 8000, 2, "synth 0.8 sine 100-3000 pinknoise", 0},
        {"one_packet", 44100, 1, "synth 0.002 sine 440", 4},
        {"stereo_44k_long", 44100, 2, "synth 30 sine 110-8000 pinknoise vol 0.5", 3},
    };
    for (const Case& c : cases) expect_same_as_reference(folder, c);
}

// 3 ms clicks in a tone make the encoder switch to short blocks there and back.
TEST(VorbisReference, ClicksForcingShortBlocksMatch) {
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
    SoundFolder folder;
    for (unsigned channels : {1u, 2u}) {
        for (int q : {-1, 4, 10}) {
            const std::string name = "clicks_" + std::to_string(channels) + "_" + std::to_string(q);
            const std::string c = std::to_string(channels);
            ASSERT_TRUE(folder.run("sox -n -r 44100 -c " + c + " -b 16 tone.wav synth 0.7 sine 220 vol 0.3 && "
                                   "sox -n -r 44100 -c " + c + " -b 16 click.wav synth 0.003 square 2000 && "
                                   "sox tone.wav click.wav tone.wav click.wav tone.wav " + name + ".wav && "
                                   "oggenc -Q -q " + std::to_string(q) + " -o " + name + ".ogg " + name + ".wav"));
            SCOPED_TRACE(name);
            expect_file_matches(folder.path / (name + ".ogg"));
        }
    }
}

}  // namespace
