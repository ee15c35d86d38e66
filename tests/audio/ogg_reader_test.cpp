// Packets across pages, cut-off files and what the reader leaves unchecked.
#include "audio/ogg_reader.h"
#include "ogg_writer.h"

#include <gtest/gtest.h>

namespace {

std::vector<Bytes> all_packets(const Bytes& file) {
    OggReader reader = ogg_reader_borrowing(file);
    std::vector<Bytes> packets;
    while (auto p = ogg_next_packet(reader)) packets.push_back(*p);
    EXPECT_FALSE(ogg_next_packet(reader).has_value());  // stays at the end
    return packets;
}

Bytes pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

TEST(OggReader, PacketSpreadOverThreePagesIsOnePacket) {
    const Bytes packet = pattern(255 * 3 + 40, 1);
    Bytes file;
    auto add = [&](const Bytes& page) { file.insert(file.end(), page.begin(), page.end()); };
    add(make_ogg_page({}, {255}, Bytes(packet.begin(), packet.begin() + 255)));
    add(make_ogg_page({1}, {255, 255}, Bytes(packet.begin() + 255, packet.begin() + 765)));
    Bytes last(packet.begin() + 765, packet.end());
    last.insert(last.end(), {9, 9, 9});
    add(make_ogg_page({1}, {40, 0, 3}, last));
    const auto packets = all_packets(file);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0], packet);
    EXPECT_TRUE(packets[1].empty());  // a lacing value of 0 on its own
    EXPECT_EQ(packets[2], Bytes({9, 9, 9}));
}

TEST(OggReader, DamagedPagesEndTheSequence) {
    const Bytes a = pattern(100, 2), b = pattern(300, 3), c = pattern(50, 4);
    const Bytes page1 = make_ogg_page({}, ogg_lacing(a.size()), a);
    Bytes page2 = make_ogg_page({}, {255}, Bytes(b.begin(), b.begin() + 255));
    const Bytes page3 = make_ogg_page({}, {45}, Bytes(b.begin() + 255, b.end()));
    const Bytes page4 = make_ogg_page({}, ogg_lacing(c.size()), c);
    auto join = [](std::initializer_list<Bytes> pages) {
        Bytes file;
        for (const Bytes& p : pages) file.insert(file.end(), p.begin(), p.end());
        return file;
    };
    // A wrong checksum, serial and sequence number are not looked at.
    Bytes wrong = page4;
    wrong[22] ^= 0xff;
    wrong[14] ^= 0x55;
    wrong[18] = 200;
    EXPECT_EQ(all_packets(join({page1, page2, page3, wrong})), (std::vector<Bytes>{a, b, c}));
    // A body past the end: the page is not read; the packet continuing into it comes
    // with the bytes of its earlier page.
    Bytes cut = join({page1, page2, page3});
    cut.pop_back();
    EXPECT_EQ(all_packets(cut), (std::vector<Bytes>{a, Bytes(b.begin(), b.begin() + 255)}));
    // A page without its capture pattern ends the sequence: no search for the next one.
    Bytes broken = page3;
    broken[0] = 'X';
    EXPECT_EQ(all_packets(join({page1, broken, page4})), (std::vector<Bytes>{a}));
    // A header or segment table cut off.
    EXPECT_EQ(all_packets(join({page1, Bytes(page4.begin(), page4.begin() + 20)})), (std::vector<Bytes>{a}));
    EXPECT_EQ(all_packets(join({page1, Bytes(page4.begin(), page4.begin() + 27)})), (std::vector<Bytes>{a}));
    // Pages without segments are passed over.
    EXPECT_EQ(all_packets(join({make_ogg_page({}, {}, {}), page1})), (std::vector<Bytes>{a}));
}

TEST(OggReader, KeepsTheLastPagesGranuleAndEndFlag) {
    const Bytes file = make_ogg_page({4, 12345}, {3}, {1, 2, 3});
    OggReader reader = ogg_reader_owning(file);
    OggReader moved = std::move(reader);
    ASSERT_TRUE(ogg_next_packet(moved).has_value());
    EXPECT_EQ(moved.granule, 12345);
    EXPECT_TRUE(moved.eos);
}

}  // namespace
