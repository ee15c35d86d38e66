// ALSA, loaded with dlopen when a device is first asked for: the program links no sound
// library, and a machine without libasound simply has no device.
#include "platform/audio_sink.h"

#include <dlfcn.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/clock.h"

namespace {

// The few entry points used, declared by their documented C signatures.
struct snd_pcm_t;
struct snd_pcm_hw_params_t;
using snd_pcm_uframes_t = unsigned long;
using snd_pcm_sframes_t = long;
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

constexpr int kStreamPlayback = 0;
constexpr int kOpenNonBlocking = 1;
constexpr int kAccessReadWriteInterleaved = 3;
constexpr int kFormatS16LittleEndian = 2;

struct Alsa {
    int (*pcm_open)(snd_pcm_t**, const char*, int, int);
    int (*pcm_close)(snd_pcm_t*);
    int (*hw_params_malloc)(snd_pcm_hw_params_t**);
    void (*hw_params_free)(snd_pcm_hw_params_t*);
    int (*hw_params_any)(snd_pcm_t*, snd_pcm_hw_params_t*);
    int (*hw_params_set_access)(snd_pcm_t*, snd_pcm_hw_params_t*, int);
    int (*hw_params_set_format)(snd_pcm_t*, snd_pcm_hw_params_t*, int);
    int (*hw_params_set_channels)(snd_pcm_t*, snd_pcm_hw_params_t*, unsigned);
    int (*hw_params_set_rate)(snd_pcm_t*, snd_pcm_hw_params_t*, unsigned, int);
    int (*hw_params_set_period_size_near)(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_uframes_t*, int*);
    int (*hw_params_set_buffer_size_near)(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_uframes_t*);
    int (*hw_params)(snd_pcm_t*, snd_pcm_hw_params_t*);
    int (*prepare)(snd_pcm_t*);
    int (*wait)(snd_pcm_t*, int);
    snd_pcm_sframes_t (*avail)(snd_pcm_t*);
    snd_pcm_sframes_t (*writei)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
    int (*set_error_handler)(ErrorHandler);
};

// ALSA writes its own complaints (a missing card, say) on standard error; the game
// reports a missing device its own way.
void quiet(const char*, int, const char*, int, const char*, ...) {}

template <class F>
bool resolve(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Loaded once per process and kept: a device is never given back mid-run.
const Alsa* alsa_load() {
    static std::once_flag once;
    static std::unique_ptr<Alsa> loaded;
    std::call_once(once, [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto a = std::make_unique<Alsa>();
        const bool all = resolve(library, "snd_pcm_open", a->pcm_open) &&
                         resolve(library, "snd_pcm_close", a->pcm_close) &&
                         resolve(library, "snd_pcm_hw_params_malloc", a->hw_params_malloc) &&
                         resolve(library, "snd_pcm_hw_params_free", a->hw_params_free) &&
                         resolve(library, "snd_pcm_hw_params_any", a->hw_params_any) &&
                         resolve(library, "snd_pcm_hw_params_set_access", a->hw_params_set_access) &&
                         resolve(library, "snd_pcm_hw_params_set_format", a->hw_params_set_format) &&
                         resolve(library, "snd_pcm_hw_params_set_channels", a->hw_params_set_channels) &&
                         resolve(library, "snd_pcm_hw_params_set_rate", a->hw_params_set_rate) &&
                         resolve(library, "snd_pcm_hw_params_set_period_size_near", a->hw_params_set_period_size_near) &&
                         resolve(library, "snd_pcm_hw_params_set_buffer_size_near", a->hw_params_set_buffer_size_near) &&
                         resolve(library, "snd_pcm_hw_params", a->hw_params) &&
                         resolve(library, "snd_pcm_prepare", a->prepare) && resolve(library, "snd_pcm_wait", a->wait) &&
                         resolve(library, "snd_pcm_avail", a->avail) && resolve(library, "snd_pcm_writei", a->writei) &&
                         resolve(library, "snd_lib_error_set_handler", a->set_error_handler);
        if (!all) return;
        a->set_error_handler(quiet);
        loaded = std::move(a);
    });
    return loaded.get();
}

bool configure(const Alsa& a, snd_pcm_t* pcm) {
    snd_pcm_hw_params_t* params = nullptr;
    if (a.hw_params_malloc(&params) < 0) return false;
    snd_pcm_uframes_t period = kSinkBufferFrames;
    snd_pcm_uframes_t buffer = kSinkBufferFrames * kSinkBuffers;
    int dir = 0;
    const bool ok = a.hw_params_any(pcm, params) >= 0 &&
                    a.hw_params_set_access(pcm, params, kAccessReadWriteInterleaved) >= 0 &&
                    a.hw_params_set_format(pcm, params, kFormatS16LittleEndian) >= 0 &&
                    a.hw_params_set_channels(pcm, params, 2) >= 0 &&
                    a.hw_params_set_rate(pcm, params, kSinkRate, 0) >= 0 &&
                    a.hw_params_set_period_size_near(pcm, params, &period, &dir) >= 0 &&
                    a.hw_params_set_buffer_size_near(pcm, params, &buffer) >= 0 && a.hw_params(pcm, params) >= 0;
    a.hw_params_free(params);
    return ok;
}

struct AlsaDevice {
    const Alsa* a;
    snd_pcm_t* pcm;

    // After an underrun (or a suspend) the device starts over: it is prepared and the
    // mixing refills it whole.
    snd_pcm_sframes_t avail() {
        snd_pcm_sframes_t frames = a->avail(pcm);
        if (frames < 0) {
            a->prepare(pcm);
            frames = a->avail(pcm);
        }
        return frames < 0 ? 0 : frames;
    }

    size_t wait_for_room(uint32_t timeout_millis) {
        snd_pcm_sframes_t frames = avail();
        if (frames < static_cast<snd_pcm_sframes_t>(kSinkBufferFrames)) {
            const int waited = a->wait(pcm, static_cast<int>(timeout_millis));
            frames = avail();
            // A device that went away answers every wait at once: the thread keeps its
            // pace instead of spinning.
            if (waited < 0 && frames < static_cast<snd_pcm_sframes_t>(kSinkBufferFrames)) clock_sleep_millis(timeout_millis);
        }
        return static_cast<size_t>(frames) / kSinkBufferFrames;
    }

    void write(std::span<const int16_t> samples) {
        const snd_pcm_uframes_t frames = samples.size() / 2;
        snd_pcm_sframes_t written = a->writei(pcm, samples.data(), frames);
        if (written == -EPIPE || written == -ESTRPIPE) {
            a->prepare(pcm);
            written = a->writei(pcm, samples.data(), frames);
        }
        (void)written;  // a device that takes nothing now loses this buffer, as a full queue would
    }
};

}  // namespace

Result<AudioSink> audio_sink_open_device(const std::optional<std::string>& name) {
    const Alsa* a = alsa_load();
    if (!a) return other_error("geen geluidsapparaat: libasound.so.2 ontbreekt");
    const std::string device = name.value_or("default");
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so a device held by another program answers at once instead of
    // holding up the game's start-up.
    if (a->pcm_open(&pcm, device.c_str(), kStreamPlayback, kOpenNonBlocking) < 0 || !pcm)
        return other_error("geen geluidsapparaat: " + device + " gaat niet open");
    if (!configure(*a, pcm)) {
        a->pcm_close(pcm);
        return other_error("geen geluidsapparaat: " + device + " speelt geen 48000 Hz stereo 16-bit");
    }
    auto device_state = std::make_shared<AlsaDevice>(AlsaDevice{a, pcm});
    AudioSink sink;
    sink.wait_for_room = [device_state](uint32_t timeout) { return device_state->wait_for_room(timeout); };
    sink.write = [device_state](std::span<const int16_t> samples) { device_state->write(samples); };
    sink.close = [device_state] {
        if (device_state->pcm) device_state->a->pcm_close(device_state->pcm);
        device_state->pcm = nullptr;
    };
    return sink;
}
