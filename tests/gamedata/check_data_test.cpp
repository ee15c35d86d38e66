/*
 * Checks the verdict on a data folder: no value when it can be used, otherwise a Dutch message
 * naming the first problem. The fixture builds a folder that passes, and its tests then spoil or
 * vary one file at a time, so a changed verdict comes from that file.
 */
#include "gamedata/check_data.h"

#include <gtest/gtest.h>

#include "gamedata/entity_models_setup.h"
#include "gamedata/setup_fixture.h"

namespace {

using namespace setup_test;

class CheckData : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_scratch("CheckData." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        write_text(dir_ / "blocks.txt", "tovi-blocks 1 26.3\n0\tair\t\n");
        write_text(dir_ / "items.txt", "");
        write_text(dir_ / "entities.txt", "");
        // Taking the commit from the built-in facts keeps this header valid when those facts move
        // to another commit.
        write_text(dir_ / "entity-models.txt", "# zarn entity-models " + geometry_facts_builtin().commit + "\n");
        jar("client-26.3.jar");
    }
    // The content is no real archive, yet the folder passes, so the verdict rests on the path and
    // file name. Calling this again points client-jar.txt at the new file and leaves the old one
    // in place.
    void jar(const std::string& name) {
        write_text(dir_ / name, "jar");
        write_text(dir_ / "client-jar.txt", (dir_ / name).string());
    }
    fs::path dir_;
};

TEST_F(CheckData, HeaderLineRules) {
    EXPECT_EQ(check_data_folder(dir_), std::nullopt);
    write_text(dir_ / "blocks.txt", "tovi-blocks 1 26.3\r\n0\tair\t\n");
    EXPECT_EQ(check_data_folder(dir_), std::nullopt);
    write_text(dir_ / "blocks.txt", "tovi-blocks 1 26.3");
    EXPECT_EQ(check_data_folder(dir_), std::nullopt);
    write_text(dir_ / "blocks.txt", "");
    EXPECT_EQ(check_data_folder(dir_), "blokkenlijst is van een andere versie ()");
    write_text(dir_ / "blocks.txt", "tovi-blocks 2 26.3\n");
    EXPECT_EQ(check_data_folder(dir_), "blokkenlijst is van een andere versie (tovi-blocks 2 26.3)");
    fs::remove(dir_ / "blocks.txt");
    // A directory in the file's place counts as a missing list, unlike the empty file above, which
    // has a wrong header.
    fs::create_directory(dir_ / "blocks.txt");
    EXPECT_EQ(check_data_folder(dir_), "nog geen blokkenlijst");
}

TEST_F(CheckData, TheJarPathIsTrimmedAndItsNameMustCarryTheVersion) {
    write_text(dir_ / "client-jar.txt", "  " + (dir_ / "client-26.3.jar").string() + " \r\n");
    EXPECT_EQ(check_data_folder(dir_), std::nullopt);
    for (const char* good : {"26.3.jar", "minecraft-26.3-client.jar"}) {
        jar(good);
        EXPECT_EQ(check_data_folder(dir_), std::nullopt) << good;
    }
    jar("client.jar");
    EXPECT_EQ(check_data_folder(dir_), "de texturen zijn niet van Minecraft 26.3");
    write_text(dir_ / "client-jar.txt", "");
    EXPECT_EQ(check_data_folder(dir_), "de Minecraft-jar is weg: ");
}

TEST(CheckDataFolder, EmptyFolder) {
    EXPECT_EQ(check_data_folder(make_scratch("CheckData.empty")), "nog geen blokkenlijst");
}

}  // namespace
