// A stream that starts with a long block followed by a short one. oggenc never writes
// one, so an oggenc stream is cut to start at such a pair (a click 1.5 s into a tone
// switches 2048 to 256 there) and compared with libvorbis's packet-level synthesis.
// Also: decoding packet by packet, interleaved with another stream, gives the samples
// of the whole-file decode.
#include "vorbis_reference.h"
#include "ogg_writer.h"
#include "support/test_paths.h"

#include <cmath>

#if ZARN_HAVE_VORBIS_REFERENCE
#include <vorbis/codec.h>
#endif

namespace {

#if ZARN_HAVE_VORBIS_REFERENCE
// The packet points into `bytes` without copying, so the buffer must outlive its use. `number` is
// the place in the stream: 0 sets the first-packet flag, without which libvorbis refuses the ident
// header. A granule position of -1 means unknown, so libvorbis gets no position to trim the output
// by.
ogg_packet as_ogg_packet(Bytes& bytes, long number) {
    ogg_packet op{};
    op.packet = bytes.data();
    op.bytes = static_cast<long>(bytes.size());
    op.b_o_s = number == 0;
    op.granulepos = -1;
    op.packetno = number;
    return op;
}

// libvorbis's synthesis of the packets (three headers first), per channel.
std::vector<std::vector<float>> reference_synthesis(std::vector<Bytes> packets, std::vector<long>* block_sizes) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    // The headers go in stream order, ident, comment, setup, because libvorbis parses each one
    // only after those before it. The decoder state below is set up from the `info` they fill.
    for (long i = 0; i < 3; ++i) {
        ogg_packet op = as_ogg_packet(packets[static_cast<size_t>(i)], i);
        EXPECT_EQ(vorbis_synthesis_headerin(&info, &comment, &op), 0);
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_synthesis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    std::vector<std::vector<float>> out(static_cast<size_t>(info.channels));
    for (size_t i = 3; i < packets.size(); ++i) {
        ogg_packet op = as_ogg_packet(packets[i], static_cast<long>(i));
        // Entry k belongs to packets[k + 3], as the headers have no entry. The size is noted
        // before synthesis, so a packet that fails to decode keeps its place and the indices stay
        // aligned.
        if (block_sizes) block_sizes->push_back(vorbis_packet_blocksize(&info, &op));
        if (vorbis_synthesis(&block, &op) == 0) vorbis_synthesis_blockin(&dsp, &block);
        float** pcm = nullptr;
        int got = 0;
        // Drains every finished sample before the next packet. vorbis_synthesis_read marks them as
        // consumed; without it pcmout would offer the same samples again and the loop would not
        // end.
        while ((got = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
            for (size_t c = 0; c < out.size(); ++c) out[c].insert(out[c].end(), pcm[c], pcm[c] + got);
            vorbis_synthesis_read(&dsp, got);
        }
    }
    // Torn down in the reverse order of set-up: the block and the decoder state refer to `info`,
    // which therefore goes last.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
#endif

TEST(VorbisLongShort, FirstLongBlockBeforeAShortOneLosesNoFrames) {
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
#if ZARN_HAVE_VORBIS_REFERENCE
    SoundFolder folder;
    ASSERT_TRUE(folder.run("sox -n -r 44100 -c 1 -b 16 tone.wav synth 1.5 sine 220 vol 0.4 && "
                           "sox -n -r 44100 -c 1 -b 16 click.wav synth 0.003 square 2000 && "
                           "sox tone.wav click.wav tone.wav clicked.wav && oggenc -Q -q 4 -o clicked.ogg clicked.wav"));
    const std::vector<Bytes> packets = ogg_packets_of(read_file_bytes(folder.path / "clicked.ogg"));
    std::vector<long> sizes;
    reference_synthesis(packets, &sizes);
    size_t start = 0;
    // Stops at the first pair. `start` is an index into the packets, hence the 3 added for the
    // headers; a found pair gives at least 3, which leaves 0 free to mean none. Writing i + 1 <
    // size avoids the wrap that size - 1 would give on an empty list.
    for (size_t i = 0; i + 1 < sizes.size() && !start; ++i) {
        if (sizes[i] == 2048 && sizes[i + 1] == 256) start = i + 3;
    }
    ASSERT_NE(start, 0u) << "the encoder made no long block before a short one";
    std::vector<Bytes> cut(packets.begin(), packets.begin() + 3);
    cut.insert(cut.end(), packets.begin() + static_cast<ptrdiff_t>(start), packets.end());
    const auto reference = reference_synthesis(cut, nullptr);

    const Bytes file = ogg_file(cut);  // no end granule: nothing is cut at the end either
    auto stream = vorbis_open_stream_borrowed(file);
    ASSERT_TRUE(stream.ok());
    auto first = vorbis_decode_next(*stream);
    ASSERT_TRUE(first.has_value());
    // The long block's centre is at 1024. The short block's overlap begins 64 before the
    // three-quarter point, at 1536 - 64 = 1472, so 1472 - 1024 = 448 frames are already final.
    EXPECT_EQ(first->front().size(), 2048u / 4 - 256u / 4);  // its flat part past the centre
    DecodedSound ours;
    append_pcm(ours, *first);
    while (auto pcm = vorbis_decode_next(*stream)) append_pcm(ours, *pcm);
    // Equal lengths come first, since the loop below indexes both by our frame count. Channel 0 is
    // enough because the sox input is mono.
    ASSERT_EQ(ours.frames(), reference[0].size());
    float worst = 0;
    for (size_t i = 0; i < ours.frames(); ++i) worst = std::max(worst, std::fabs(ours.samples[0][i] - reference[0][i]));
    EXPECT_LE(worst, 2e-4f);
#endif
}

TEST(VorbisLongShort, InterleavedStreamsGiveTheWholeFileSamples) {
    const Bytes a = read_file_bytes(test_source_path("/tests/audio/fuzz_seeds/vorbis_fuzz/pink_8k_stereo.ogg"));
    const Bytes b = read_file_bytes(test_source_path("/tests/audio/fuzz_seeds/vorbis_fuzz/sine_8k_mono.ogg"));
    const DecodedSound whole_a = decode_with_ours(a), whole_b = decode_with_ours(b);
    auto sa = vorbis_open_stream(a);
    auto sb = vorbis_open_stream(b);
    ASSERT_TRUE(sa.ok() && sb.ok());
    DecodedSound got_a, got_b;
    got_a.samples.resize(2);
    got_b.samples.resize(1);
    bool more_a = true, more_b = true;
    // Each turn takes one packet from each stream that still has some, so state shared between the
    // two decoders would show up as differing samples. The longer stream goes on alone once the
    // other has ended.
    while (more_a || more_b) {
        if (more_a) {
            auto pcm = vorbis_decode_next(*sa);
            more_a = pcm.has_value();
            if (pcm) append_pcm(got_a, *pcm);
        }
        if (more_b) {
            auto pcm = vorbis_decode_next(*sb);
            more_b = pcm.has_value();
            if (pcm) append_pcm(got_b, *pcm);
        }
    }
    // Two empty results would compare equal, so this makes sure that the comparison for `a` covers
    // real samples.
    EXPECT_GT(whole_a.frames(), 0u);
    EXPECT_EQ(got_a.samples, whole_a.samples);
    EXPECT_EQ(got_b.samples, whole_b.samples);
}

}  // namespace
