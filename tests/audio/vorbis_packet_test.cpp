// Frames per packet by window shape, the first packet, end trimming and skipped
// packets, on hand-made streams whose audio packets carry no floor (silence), so the
// counts follow from the windows alone. Block sizes 256 and 2048.
#include "audio/vorbis_decode.h"
#include "vorbis_setup_fixture.h"

#include <gtest/gtest.h>

namespace {

std::vector<size_t> frames_per_packet(const Bytes& file) {
    auto stream = vorbis_open_stream(file);
    EXPECT_TRUE(stream.ok());
    std::vector<size_t> frames;
    if (!stream.ok()) return frames;
    while (auto pcm = vorbis_decode_next(*stream)) {
        EXPECT_EQ(pcm->size(), stream->channels);
        for (const auto& channel : *pcm) {
            EXPECT_EQ(channel.size(), pcm->front().size());
            for (float s : channel) EXPECT_EQ(s, 0.0f);
        }
        frames.push_back(pcm->front().size());
    }
    EXPECT_FALSE(vorbis_decode_next(*stream).has_value());
    return frames;
}

TEST(VorbisPacket, FramesFollowTheWindows) {
    SetupFixture fixture;
    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        std::vector<size_t> frames;
    };
    const std::vector<Case> cases = {
        {"short blocks", {short_packet(), short_packet(), short_packet()}, {0, 128, 128}},
        // long after short: left slope of 128 centred at 512
        {"short, long to long", {short_packet(), long_packet(false, true), long_packet(true, true)}, {0, 512 + 64, 1024}},
        {"short, long to short", {short_packet(), long_packet(false, false), short_packet()}, {0, 1024, 128}},
        {"long blocks", {long_packet(true, true), long_packet(true, true), long_packet(true, true)}, {0, 1024, 1024}},
        // A first long block followed by a short one already holds 448 final frames past its centre.
        {"long then short first", {long_packet(true, false), short_packet(), short_packet()}, {448, 128, 128}},
        {"long then long first", {long_packet(false, true), long_packet(true, true)}, {0, 1024}},
        // Skipped: empty packets and header packets.
        {"skipped packets", {short_packet(), Bytes{}, comment_packet(), Bytes{0x01}, short_packet()}, {0, 128}},
    };
    for (const Case& c : cases) EXPECT_EQ(frames_per_packet(fixture.file(c.packets)), c.frames) << c.name;
}

TEST(VorbisPacket, ModeNumberOutOfRangeIsSkipped) {
    SetupFixture fixture;
    fixture.mode_count = 3;  // two mode bits: mode 3 does not exist
    const Bytes mode3 = {0x06};
    const Bytes mode2 = {0x04};  // a short mode
    EXPECT_EQ(frames_per_packet(fixture.file({mode2, mode3, mode2})), (std::vector<size_t>{0, 128}));
}

TEST(VorbisPacket, EndOfStreamGranuleCutsTheLastPacket) {
    SetupFixture fixture;
    const std::vector<Bytes> packets = {short_packet(), short_packet(), short_packet(), short_packet()};
    EXPECT_EQ(frames_per_packet(fixture.file(packets, 300)), (std::vector<size_t>{0, 128, 128, 44}));
    EXPECT_EQ(frames_per_packet(fixture.file(packets, 100)), (std::vector<size_t>{0, 128, 128, 0}));
    // No trimming without a positive granule.
    EXPECT_EQ(frames_per_packet(fixture.file(packets, 0)), (std::vector<size_t>{0, 128, 128, 128}));
    EXPECT_EQ(frames_per_packet(fixture.file(packets, -1)), (std::vector<size_t>{0, 128, 128, 128}));
}

TEST(VorbisPacket, SecondStreamDecodesWithTheFirstSetup) {
    SetupFixture fixture;
    Bytes file = fixture.file({short_packet(), short_packet()});
    const Bytes second = fixture.file({short_packet()});
    file.insert(file.end(), second.begin(), second.end());
    // Its three headers are passed over; its audio packet goes on from the first stream's.
    EXPECT_EQ(frames_per_packet(file), (std::vector<size_t>{0, 128, 128}));
}

TEST(VorbisPacket, ManyChannelsWithoutFloors) {
    SetupFixture fixture;
    fixture.channels = 255;
    EXPECT_EQ(frames_per_packet(fixture.file({short_packet(), long_packet(false, false)})), (std::vector<size_t>{0, 1024}));
}

}  // namespace
