/*
 * Keeps the mixing on a thread of its own. The starter hands the mixer and the sink choice to that
 * thread, which opens the sink, answers once over a channel and then alternates between waiting
 * for room and mixing.
 */
#include "audio/audio_output.h"

#include "base/channel.h"
#include "platform/thread.h"

namespace {

constexpr size_t kOutputThreadStack = 1024 * 1024;
constexpr uint32_t kWaitMillis = 50;

}  // namespace

void audio_output_loop(AudioMixState& state, AudioSink& sink, const std::function<bool()>& keep_going) {
    std::array<int16_t, kSinkBufferSamples> buffer{};
    while (keep_going()) {
        const size_t room = sink.wait_for_room(kWaitMillis);
        // A wait that ends without room mixes nothing, and `keep_going` is asked again.
        for (size_t i = 0; i < room; ++i) {
            audio_mix_into(state, buffer);
            sink.write(buffer);
        }
    }
}

bool audio_output_start(MixerHandle mixer, AudioSinkChoice choice) {
    auto [report, answer] = channel_new<bool>();
    auto started = thread_start_named(
        "geluid",
        [report = std::move(report), mixer = std::move(mixer), choice = std::move(choice)]() mutable {
            Result<AudioSink> sink = audio_sink_open(choice);
            report.send(sink.ok());
            // The answer has been given; the loop below does not return, so the sender would
            // otherwise live as long as the thread.
            report.reset();
            if (!sink) return;
            AudioMixState state{std::move(mixer), {}};
            // The device stays open until the process ends.
            audio_output_loop(state, *sink, [] { return true; });
        },
        kOutputThreadStack);
    if (!started) return false;
    // A thread that ends without answering counts as no device.
    return answer.receive().value_or(false);
}
