// The output thread "geluid": it opens the sink, tells the game once whether that
// worked, and from then on keeps the sink's six buffers filled with the mixer's voices
// for the rest of the run.
#pragma once

#include <array>
#include <functional>

#include "audio/mix.h"
#include "audio/mixer.h"
#include "platform/audio_sink.h"

// Starts the thread and waits, without a limit, for its report: true when the sink
// opened. A sink that opens answers at once (devices are opened without blocking).
// Without a sink the thread ends and the mixer keeps its voices unmixed.
bool audio_output_start(MixerHandle mixer, AudioSinkChoice choice);

// The mixing loop over an open sink: wait up to 50 ms for room, then mix one buffer for
// each that fits. Runs while `keep_going` says so (the thread: for ever).
void audio_output_loop(AudioMixState& state, AudioSink& sink, const std::function<bool()>& keep_going);
