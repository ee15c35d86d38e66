// waveOut: the wave mapper with six buffers queued, each handed back by the device
// through an auto-reset event.
#include "platform/audio_sink.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// A ring of six buffers filled in turn. write takes the slot at next without looking whether it is
// free, so wait_for_room must have returned at least 1 before it.
struct WaveOutDevice {
    HWAVEOUT device = nullptr;
    HANDLE event = nullptr;
    // The device keeps the headers' and buffers' addresses while they are queued, so
    // they live in this record, which stays put for the whole run.
    std::array<std::array<int16_t, kSinkBufferSamples>, kSinkBuffers> buffers{};
    std::array<WAVEHDR, kSinkBuffers> headers{};
    // True from a slot's first use on, also after its buffer was played; close goes by it to find
    // the headers to unprepare.
    std::array<bool, kSinkBuffers> queued{};
    size_t next = 0;  // the device hands buffers back in the order they were queued

    bool is_free(size_t i) const {
        if (!queued[i]) return true;
        const volatile DWORD* flags = &headers[i].dwFlags;  // set by the device's thread
        return (*flags & WHDR_DONE) != 0;
    }

    size_t free_in_order() const {
        // Stops at the first busy slot, since write can only go on from next: with next at 4 and
        // slots 4, 5 and 0 free the answer is 3.
        size_t count = 0;
        while (count < kSinkBuffers && is_free((next + count) % kSinkBuffers)) ++count;
        return count;
    }

    size_t wait_for_room(uint32_t timeout_millis) {
        if (const size_t count = free_in_order(); count > 0) return count;
        // One signal can stand for several returned buffers, so the slots are counted again rather
        // than one assumed.
        WaitForSingleObject(event, timeout_millis);
        return free_in_order();
    }

    void write(std::span<const int16_t> samples) {
        const size_t i = next;
        next = (next + 1) % kSinkBuffers;
        std::copy_n(samples.begin(), std::min(samples.size(), kSinkBufferSamples), buffers[i].begin());
        WAVEHDR& header = headers[i];
        // Each header is prepared once. Its address and length stay the same, so later rounds only
        // refill the buffer.
        if (!queued[i]) {
            header.lpData = reinterpret_cast<LPSTR>(buffers[i].data());
            header.dwBufferLength = static_cast<DWORD>(kSinkBufferSamples * sizeof(int16_t));
            waveOutPrepareHeader(device, &header, sizeof(header));
            queued[i] = true;
        }
        // Cleared before queueing, so that is_free does not take the last round's mark for this
        // one's; clearing it afterwards could wipe out a new mark.
        header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveOutWrite(device, &header, sizeof(header));
    }

    void close() {
        if (!device) return;
        // The reset hands back the buffers still queued; a header cannot be unprepared, nor the
        // device closed, while they are out. The event goes last because the device signals it.
        waveOutReset(device);
        for (size_t i = 0; i < kSinkBuffers; ++i)
            if (queued[i]) waveOutUnprepareHeader(device, &headers[i], sizeof(WAVEHDR));
        waveOutClose(device);
        CloseHandle(event);
        // Makes a second close return at once.
        device = nullptr;
    }
};

}  // namespace

Result<AudioSink> audio_sink_open_device(const std::optional<std::string>& name) {
    if (name) return other_error("geen geluidsapparaat: " + *name + " bestaat alleen onder Linux");
    auto state = std::make_shared<WaveOutDevice>();
    state->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!state->event) return other_error("geen geluidsapparaat: kan geen gebeurtenis maken");
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kSinkRate;
    format.nAvgBytesPerSec = kSinkRate * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    if (waveOutOpen(&state->device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(state->event), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(state->event);
        return other_error("geen geluidsapparaat: waveOut gaat niet open");
    }
    AudioSink sink;
    sink.wait_for_room = [state](uint32_t timeout) { return state->wait_for_room(timeout); };
    sink.write = [state](std::span<const int16_t> samples) { state->write(samples); };
    sink.close = [state] { state->close(); };
    return sink;
}
