// Fuzzes opening and decoding an Ogg Vorbis file: a refusal carries one of the known
// texts; a stream that opens decodes packets of equal-length channels, within a cap on
// the frames taken so that long streams stay quick.
#include "support/fuzz_agree.h"
#include "audio/vorbis_decode.h"

#include <cstdlib>
#include <string>

namespace {

bool known_message(const std::string& m) {
    return m == "geen OGG-bestand" || m == "geen Vorbis-geluid" || m == "ongeldige Vorbis-kop" || m == "Vorbis-commentaar ontbreekt" ||
           m == "Vorbis-setup ontbreekt" || m == "Vorbis-setup niet te lezen";
}

constexpr uint64_t kFrameCap = 1 << 16;

}  // namespace

int vorbis_fuzz_one_input(const uint8_t* data, size_t size) {
    auto stream = vorbis_open_stream_borrowed(std::span<const uint8_t>(data, size));
    if (!stream) {
        agree(known_message(stream.error().message));
        return 0;
    }
    agree(stream->channels >= 1 && stream->channels <= 255);
    uint64_t frames = 0;
    while (frames < kFrameCap) {
        auto pcm = vorbis_decode_next(*stream);
        if (!pcm) break;
        agree(pcm->size() == stream->channels);
        for (const auto& channel : *pcm) agree(channel.size() == pcm->front().size());
        frames += pcm->front().size();
    }
    return 0;
}
