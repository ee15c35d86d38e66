// Opening a stream: each refusal of the three headers with its message, from a table of
// hand-made files that break one thing each.
#include "audio/vorbis_stream.h"
#include "vorbis_setup_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Comment and setup stay valid unless a caller passes another setup, so a refusal comes from the
// ident alone.
Bytes with_ident(Bytes ident, const SetupFixture& setup = {}) {
    return ogg_file({std::move(ident), comment_packet(), setup.packet()});
}

// Ident on the first page, comment and setup together on the second, as encoders write
// them; the file ends `cut` bytes before the second page does.
Bytes headers_sharing_a_page(size_t cut) {
    // The lacing still describes both packets in full after the cut, so the page claims more than
    // the file holds. A cut of 1 takes the setup's last byte; a cut of the setup's size plus 1
    // takes the whole setup and the comment's last byte. `cut` must not exceed the second page's
    // size.
    const Bytes ident = ident_packet(1, 44100, 0xB8);
    const Bytes comment = comment_packet();
    const Bytes setup = SetupFixture{}.packet();
    // Ogg ends a packet at the first lacing value below 255, so joining the two tables keeps the
    // packets apart: 300 bytes give 255, 45, and the next value starts a new packet.
    Bytes lacing = ogg_lacing(comment.size());
    const Bytes setup_lacing = ogg_lacing(setup.size());
    lacing.insert(lacing.end(), setup_lacing.begin(), setup_lacing.end());
    Bytes body = comment;
    body.insert(body.end(), setup.begin(), setup.end());
    Bytes file = make_ogg_page({.flags = 2}, ogg_lacing(ident.size()), ident);
    const Bytes second = make_ogg_page({.sequence = 1}, lacing, body);
    file.insert(file.end(), second.begin(), second.end() - static_cast<std::ptrdiff_t>(cut));
    return file;
}

// Starts from a fixture that opens as it stands, which the "smallest setup" case checks. The
// unreadable setups share one message, so the text can't tell which check refused; `change` should
// therefore break one thing only.
Bytes with_setup(std::function<void(SetupFixture&)> change) {
    SetupFixture setup;
    change(setup);
    return setup.file();
}

// Offsets used by the cases: 0 is the packet type, 1 to 6 the word vorbis, 11 the channel count,
// 12 to 15 the rate, and 28 the block sizes as powers of two, short in the low four bits and long
// in the high four. 0xB8 gives 2^8 = 256 and 2^11 = 2048; 0x58 gives a long block of 32, below the
// short one.
Bytes ident_changed(std::function<void(Bytes&)> change) {
    Bytes ident = ident_packet(1, 44100, 0xB8);
    change(ident);
    return with_ident(ident);
}

struct OpenCase {
    const char* name;
    Bytes file;
    const char* message;  // nullptr: opens
};

TEST(VorbisOpen, HeadersAreAcceptedOrRefusedWithTheirMessage) {
    const Bytes ident = ident_packet(1, 44100, 0xB8);
    // The cases follow the order in which the headers are met: page capture, ident, comment,
    // setup. Most come in pairs around a limit, one file on each side of it, so a check that
    // becomes too strict fails as well as one that becomes too loose.
    const std::vector<OpenCase> cases = {
        {"empty file", {}, "geen OGG-bestand"},
        {"no capture pattern", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "geen OGG-bestand"},
        {"ident 29 bytes", ident_changed([](Bytes& p) { p.resize(29); }), "geen Vorbis-geluid"},
        {"ident of type 3", ident_changed([](Bytes& p) { p[0] = 3; }), "geen Vorbis-geluid"},
        {"ident not vorbis", ident_changed([](Bytes& p) { p[6] = 'z'; }), "geen Vorbis-geluid"},
        {"no channels", ident_changed([](Bytes& p) { p[11] = 0; }), "ongeldige Vorbis-kop"},
        {"rate 0", ident_changed([](Bytes& p) { p[12] = p[13] = p[14] = p[15] = 0; }), "ongeldige Vorbis-kop"},
        {"long block below short", ident_changed([](Bytes& p) { p[28] = 0x58; }), "ongeldige Vorbis-kop"},
        {"short block 32", ident_changed([](Bytes& p) { p[28] = 0xB5; }), "ongeldige Vorbis-kop"},
        {"long block 16384", ident_changed([](Bytes& p) { p[28] = 0xE8; }), "ongeldige Vorbis-kop"},
        {"blocks 64 and 8192", ident_changed([](Bytes& p) { p[28] = 0xD6; }), nullptr},
        {"equal blocks 256", ident_changed([](Bytes& p) { p[28] = 0x88; }), nullptr},
        {"only the ident", ogg_file({ident}), "Vorbis-commentaar ontbreekt"},
        {"comment and setup on one page", headers_sharing_a_page(0), nullptr},
        {"shared page cut in the setup", headers_sharing_a_page(1), "Vorbis-setup ontbreekt"},
        {"shared page cut in the comment", headers_sharing_a_page(SetupFixture{}.packet().size() + 1),
         "Vorbis-commentaar ontbreekt"},
        {"no setup", ogg_file({ident, comment_packet()}), "Vorbis-setup ontbreekt"},
        {"setup 6 bytes", ogg_file({ident, comment_packet(), {5, 'v', 'o', 'r', 'b', 'i'}}), "Vorbis-setup ontbreekt"},
        {"setup of type 3", ogg_file({ident, comment_packet(), comment_packet()}), "Vorbis-setup ontbreekt"},
        {"setup head only", ogg_file({ident, comment_packet(), setup_packet_head()}), "Vorbis-setup niet te lezen"},
        {"smallest setup", with_setup([](SetupFixture&) {}), nullptr},
        {"setup cut short", with_setup([](SetupFixture& s) { s.cut_bits = 9; }), "Vorbis-setup niet te lezen"},
        {"framing bit 0", with_setup([](SetupFixture& s) { s.framing = 0; }), "Vorbis-setup niet te lezen"},
        {"floor type 0", with_setup([](SetupFixture& s) { s.floor_type = 0; }), "Vorbis-setup niet te lezen"},
        {"time transform 1", with_setup([](SetupFixture& s) { s.time_value = 1; }), "Vorbis-setup niet te lezen"},
        {"residue type 3", with_setup([](SetupFixture& s) { s.residue_type = 3; }), "Vorbis-setup niet te lezen"},
        {"residue classbook 1", with_setup([](SetupFixture& s) { s.residue_classbook = 1; }), "Vorbis-setup niet te lezen"},
        {"reserved mapping bits", with_setup([](SetupFixture& s) { s.reserved = 2; }), "Vorbis-setup niet te lezen"},
        {"coupling on mono", with_setup([](SetupFixture& s) { s.coupling = true; }), "Vorbis-setup niet te lezen"},
        {"coupling on stereo",
         with_setup([](SetupFixture& s) {
             // Coupling joins two different channels, so it needs a stereo stream. The same flag
             // on the default mono fixture is refused in the case above.
             s.channels = 2;
             s.coupling = true;
         }),
         nullptr},
        {"floor 1 of one", with_setup([](SetupFixture& s) { s.floor_number = 1; }), "Vorbis-setup niet te lezen"},
        {"mode's mapping 1 of one", with_setup([](SetupFixture& s) { s.mode_mapping = 1; }), "Vorbis-setup niet te lezen"},
        {"lookup type 3", with_setup([](SetupFixture& s) { s.lookup = 3; }), "Vorbis-setup niet te lezen"},
        {"overspecified code", with_setup([](SetupFixture& s) { s.lengths = {1, 1, 1}; }), "Vorbis-setup niet te lezen"},
        {"underspecified code", with_setup([](SetupFixture& s) { s.lengths = {1, 2}; }), nullptr},
        // Trees are built on first use: the lengths alone must tell a code from too
        // many words, also when the short words come last or between unused entries.
        {"code filled by its last word", with_setup([](SetupFixture& s) { s.lengths = {3, 3, 2, 1}; }), nullptr},
        {"overspecified by a last short word", with_setup([](SetupFixture& s) { s.lengths = {3, 3, 1, 1}; }),
         "Vorbis-setup niet te lezen"},
        {"sparse code filled", with_setup([](SetupFixture& s) { s.lengths = {0, 2, 0, 1, 2}; }), nullptr},
        {"sparse code overspecified", with_setup([](SetupFixture& s) { s.lengths = {0, 1, 0, 1, 2}; }),
         "Vorbis-setup niet te lezen"},
        // Lengths summing past the setup's node bound: the tree is built and counted at
        // open, and this complete one stays well within it.
        {"2^17 words of 17 bits",
         with_setup([](SetupFixture& s) {
             // A word of 17 bits takes 1/2^17 of the code space, so 2^17 of them fill it exactly.
             s.ordered = true;
             s.ordered_first_length = 17;
             s.entries_override = 1u << 17;
         }),
         nullptr},
        {"2^17 + 1 words of 17 bits",
         with_setup([](SetupFixture& s) {
             // One word more than the code space can hold: the shares now add up to 1 + 1/2^17.
             s.ordered = true;
             s.ordered_first_length = 17;
             s.entries_override = (1u << 17) + 1;
         }),
         "Vorbis-setup niet te lezen"},
        {"ordered lengths up to 32",
         with_setup([](SetupFixture& s) {
             // Together with the next case this pins the limit on ordered lengths: a start at 32
             // is refused and one at 31 opens.
             s.ordered = true;
             s.ordered_first_length = 32;
         }),
         "Vorbis-setup niet te lezen"},
        {"ordered run of length 31",
         with_setup([](SetupFixture& s) {
             s.ordered = true;
             s.ordered_first_length = 31;
         }),
         nullptr},
        {"vectors of 0 dimensions, lookup 1",
         with_setup([](SetupFixture& s) {
             // Lookup 1 derives its number of multiplicands from a root of the entry count whose
             // degree is the dimension count, which has no meaning for 0 dimensions.
             s.dimensions = 0;
             s.lookup = 1;
         }),
         "Vorbis-setup niet te lezen"},
        {"vectors of 0 dimensions, lookup 2",
         with_setup([](SetupFixture& s) {
             s.dimensions = 0;
             s.lookup = 2;
         }),
         "Vorbis-setup niet te lezen"},
        {"lookup 2 vectors",
         with_setup([](SetupFixture& s) {
             // Lookup 2 stores one multiplicand per entry and dimension, so two entries of 2
             // dimensions take 4 values.
             s.dimensions = 2;
             s.lookup = 2;
             s.lookup_values = 4;
         }),
         nullptr},
        {"lookup 1 vectors",
         with_setup([](SetupFixture& s) {
             // Lookup 1 stores the largest v for which v to the power of the dimensions is at most
             // the entry count. With 1 dimension and two entries that is 2.
             s.dimensions = 1;
             s.lookup = 1;
             s.lookup_values = 2;
         }),
         nullptr},
        {"multiplicands past the packet's end",
         with_setup([](SetupFixture& s) {
             // The book announces 65535 multiplicands for each entry while the fixture is told to
             // write none, so the count has to be refused against what the packet holds.
             s.dimensions = 65535;
             s.lookup = 2;
             s.lookup_values = 0;
         }),
         "Vorbis-setup niet te lezen"},
        {"2^24 entries of 65535 dimensions",
         with_setup([](SetupFixture& s) {
             // Entries times dimensions is (2^24 - 1) * 65535, about 1.1 * 10^12, which does not
             // fit in 32 bits. A size check on this product has to use a wider type.
             s.ordered = true;
             s.entries_override = (1u << 24) - 1;
             s.dimensions = 65535;
             s.lookup = 2;
         }),
         "Vorbis-setup niet te lezen"},
    };
    for (const OpenCase& c : cases) {
        auto stream = vorbis_open_stream(c.file);
        if (c.message) {
            // ASSERT rather than EXPECT, because the next line reads the error, which is there
            // only after a refusal. A file that opens against expectation therefore ends the whole
            // test, and later cases do not run.
            ASSERT_FALSE(stream.ok()) << c.name;
            EXPECT_EQ(stream.error().message, c.message) << c.name;
        } else {
            // GoogleTest evaluates the streamed text only when the check fails, so error() is not
            // read from a stream that opened.
            EXPECT_TRUE(stream.ok()) << c.name << ": " << stream.error().message;
        }
    }
}

TEST(VorbisOpen, TakesChannelsRateAndBlockSizesFromTheIdent) {
    // 0xD6 gives 2^6 = 64 and 2^13 = 8192. Neither these sizes nor the rate match the 0xB8 and
    // 44100 used elsewhere here, so a fixed value in the decoder would be noticed.
    const Bytes file = with_ident(ident_packet(1, 22050, 0xD6));
    auto stream = vorbis_open_stream(file);
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    EXPECT_EQ(stream->channels, 1u);
    EXPECT_EQ(stream->rate, 22050u);
    EXPECT_EQ(stream->block_sizes[0], 64u);
    EXPECT_EQ(stream->block_sizes[1], 8192u);
    // Index 1 is the long block in `plans` as in `block_sizes`; the two must agree on the size.
    EXPECT_EQ(stream->plans[1]->n, 8192u);
}

}  // namespace
