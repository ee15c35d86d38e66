// Mixer scripts: a line a mixer operation, run through the real mixer here and through
// the numpy reference (tests/tools/mixer_reference.py, whose text describes the lines).
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/mix.h"
#include "audio/mixer.h"

// Runs the script; each "mix" line's samples go to `mixed` in order.
template <class Mixed>
void run_mixer_script(const std::string& script, Mixed&& mixed) {
    // One mixer serves the whole script, so voices, listener and category volumes carry over from
    // one mix line to the next.
    AudioMixState state{mixer_new(), {}};
    std::vector<SharedPcm> sounds;
    // Holds one entry per submit line, also for a submission the mixer refused, so the number in a
    // stop or volume line counts submit lines and not accepted voices.
    std::vector<uint64_t> ids;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        std::string op;
        w >> op;
        if (op == "sound") {
            auto pcm = std::make_shared<PcmBuffer>();
            w >> pcm->channels >> pcm->rate;
            // Reads to the end of the line, so a sound line with no samples leaves the buffer
            // empty. The scale turns 32767 into 1.0.
            for (int s; w >> s;) pcm->samples.push_back(static_cast<float>(s) / 32767.0f);
            sounds.push_back(pcm);
        } else if (op == "submit") {
            size_t sound = 0;
            int loop = 0, category = 0;
            VoiceParams p;
            w >> sound >> p.volume >> p.pitch >> loop >> category;
            p.looping = loop == 1;
            p.category = static_cast<SoundCategory>(category);
            SoundPosition at;
            // The position counts only if all four numbers are there; a line that ends after the
            // category submits a voice without a place.
            if (w >> at.at.x >> at.at.y >> at.at.z >> at.attenuation) p.position = at;
            // The sound index is not checked: its sound line must come earlier in the script.
            ids.push_back(mixer_submit(*state.mixer, sounds[sound], p));
        } else if (op == "stop" || op == "volume") {
            size_t n = 0;
            float v = 0;
            w >> n >> v;
            if (op == "stop") mixer_stop_voice(*state.mixer, ids[n]);
            else mixer_set_voice_volume(*state.mixer, ids[n], v);
        } else if (op == "listener") {
            double x, y, z;
            float yaw;
            w >> x >> y >> z >> yaw;
            mixer_set_listener(*state.mixer, x, y, z, yaw);
        } else if (op == "categories") {
            std::array<float, kSoundCategoryCount> v{};
            for (float& x : v) w >> x;
            mixer_set_category_volumes(*state.mixer, v);
        } else if (op == "mix") {
            size_t frames = 0;
            w >> frames;
            std::vector<int16_t> out(frames * 2);
            audio_mix_into(state, out);
            mixed(out);
        }
    }
}

// A random script of `buffers` buffers of 512 frames: mono and stereo sounds at 22050,
// 44100 and 48000 Hz, short and long, loud enough to clip at times; submissions with
// and without positions at all pitches, loops, stops, volume changes, a moving and
// turning listener and changing category volumes.
inline std::string random_mixer_script(uint32_t seed, int buffers) {
    // The engine's sequence is fixed by the standard but the distributions are not, so a seed
    // gives the same script only with the same standard library.
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    std::ostringstream s;
    // Nine significant digits carry a float through text unchanged; a double needs 17, hence the
    // switches around coordinates below.
    s.precision(9);
    const uint32_t rates[] = {22050, 44100, 48000};
    const int sound_count = 8;
    for (int i = 0; i < sound_count; ++i) {
        const int channels = 1 + below(2);
        // Sound 0 is always empty. Of the others about a quarter have 1 to 40 frames, less than
        // one 512-frame buffer even at the lowest pitch, and the rest 200 to 6199.
        const int frames = i == 0 ? 0 : below(4) == 0 ? 1 + below(40) : 200 + below(6000);
        const double freq = uniform(0.005, 0.2), amp = uniform(0.05, 0.9);
        s << "sound " << channels << ' ' << rates[below(3)];
        // Here f counts samples, not frames; in stereo the odd ones belong to the second channel
        // and are shifted by 0.7 radians, so the two channels differ.
        for (int f = 0; f < frames * channels; ++f)
            s << ' ' << static_cast<int>(amp * 32767 * std::sin(freq * f + (f % channels) * 0.7));
        s << '\n';
    }
    int submitted = 0;
    for (int b = 0; b < buffers; ++b) {
        const int ops = below(4);
        for (int o = 0; o < ops; ++o) {
            // Kind 9 writes nothing once a voice has been submitted.
            const int kind = below(10);
            // The first operation is forced to be a submission, because stop and volume draw
            // below(submitted), which would divide by zero at 0.
            if (kind < 5 || submitted == 0) {
                // One pitch in six is drawn from a range wider than the 0.5 to 2 that the mixer
                // clamps to.
                const float pitch = static_cast<float>(below(6) == 0 ? uniform(0.05, 5.0) : uniform(0.5, 2.0));
                s << "submit " << below(sound_count) << ' ' << static_cast<float>(uniform(-0.2, 1.3)) << ' ' << pitch
                  << ' ' << (below(4) == 0) << ' ' << below(11);
                if (below(2)) {
                    s.precision(17);
                    s << ' ' << uniform(-20, 20) << ' ' << uniform(-5, 5) << ' ' << uniform(-20, 20);
                    s.precision(9);
                    s << ' ' << static_cast<float>(below(8) == 0 ? 0.0 : uniform(1, 24));
                }
                s << '\n';
                // Counts submit lines whether or not the mixer accepts them, in step with the ids
                // kept by run_mixer_script.
                ++submitted;
            } else if (kind == 5) {
                s << "stop " << below(submitted) << '\n';
            } else if (kind == 6) {
                s << "volume " << below(submitted) << ' ' << static_cast<float>(uniform(-0.1, 1.1)) << '\n';
            } else if (kind == 7) {
                s.precision(17);
                s << "listener " << uniform(-10, 10) << ' ' << uniform(-3, 3) << ' ' << uniform(-10, 10) << ' ';
                s.precision(9);
                s << static_cast<float>(uniform(-360, 360)) << '\n';
            } else if (kind == 8) {
                s << "categories";
                for (size_t c = 0; c < kSoundCategoryCount; ++c) s << ' ' << static_cast<float>(uniform(0, 1.05));
                s << '\n';
            }
        }
        s << "mix 512\n";
    }
    return s.str();
}
