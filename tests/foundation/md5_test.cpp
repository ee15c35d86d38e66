/*
 * Checks offline player ids against one known value and against Python's hashlib and uuid. The
 * names go to the script as one hex line each, and its answers are read back in the same order.
 * Ids are compared in their dashed text form.
 */
#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/crypto_reference.h"
#include "support/platform_skip.h"

namespace {

// Takes the highest four bits first (i = 31 shifts by 124), then cuts the 32 digits into groups of
// 8, 4, 4, 4 and 12.
std::string uuid_text(unsigned __int128 u) {
    std::string s;
    for (int i = 31; i >= 0; --i) s.push_back("0123456789abcdef"[static_cast<unsigned>(u >> (4 * i)) & 15]);
    return s.substr(0, 8) + "-" + s.substr(8, 4) + "-" + s.substr(12, 4) + "-" + s.substr(16, 4) + "-" + s.substr(20);
}

}  // namespace

TEST(OfflinePlayerUuid, KnownPlayer) {
    EXPECT_EQ(uuid_text(offline_player_uuid("tester")), "dd823a0c-b94a-369f-acd6-ddd287e3180e");
}

// Python's MD5 and uuid modules as the reference. With the 14-byte prefix, names of
// 41, 42 and 50 bytes put the message at the padding boundaries (55, 56, 64) and the
// long ones run past one block; the UTF-8 name checks that bytes, not characters, count.
TEST(OfflinePlayerUuid, MatchesPythonAcrossPaddingBoundaries) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::vector<std::string> names = {"", "Notch", "notch", "NOTCH", "jeb_", "Spieler\xc3\xa9\xe2\x82\xac"};
    // At 55 bytes the 0x80 mark and the eight-byte length just fill a 64-byte block; 56 needs a
    // second one.
    for (size_t n : {40, 41, 42, 49, 50, 51, 106, 120, 200}) names.push_back(std::string(n, static_cast<char>('a' + n % 26)));
    // The script drops the piece after the last newline but keeps the blank line of the empty
    // name. It sets the version digit to 3 and the top two variant bits to 10.
    std::string script =
        "import hashlib,sys,uuid\n"
        "for line in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
        "    d = bytearray(hashlib.md5(b'OfflinePlayer:' + bytes.fromhex(line.decode())).digest())\n"
        "    d[6] = d[6] & 0x0f | 0x30; d[8] = d[8] & 0x3f | 0x80\n"
        "    print(uuid.UUID(bytes=bytes(d)))\n";
    crypto_ref::ScratchDir dir("zarn-md5");
    std::string input;
    for (const auto& n : names) input += crypto_ref::hex({reinterpret_cast<const uint8_t*>(n.data()), n.size()}) + "\n";
    crypto_ref::write_file(dir.path / "names", {reinterpret_cast<const uint8_t*>(input.data()), input.size()});
    crypto_ref::write_file(dir.path / "ref.py", {reinterpret_cast<const uint8_t*>(script.data()), script.size()});
    std::istringstream out(crypto_ref::run("python3 '" + (dir.path / "ref.py").string() + "' < '" + (dir.path / "names").string() + "'"));
    for (const auto& name : names) {
        std::string expected;
        ASSERT_TRUE(std::getline(out, expected)) << "python3 gave too few lines";
        EXPECT_EQ(uuid_text(offline_player_uuid(name)), expected) << name;
    }
}
