// The boot's loading sequence and its hand-over: what the record holds without any
// game files, with the game-data fixture, and in either language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/boot.h"
#include "client/boot_language.h"
#include "client/boot_put_back.h"
#include "foundation/lang.h"
#include "support/file_text.h"
#include "support/gamedata_fixture.h"
#include "support/scoped_env.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "ui/own_texts.h"

namespace {
namespace boot_test {

// Runs the whole boot on small scratch folders and compares the returned record, its log lines and
// the progress with what those files allow. A boot changes process-wide stores, so each test that
// runs one holds a BootPutBack for its full length. Those tests also set ZARN_OFFLINE, which keeps
// the boot from fetching files that a test leaves out on purpose. One test goes through boot_start
// and receives the record from its thread; the others call the loader directly. The two
// BootLanguage tests call the helpers for language tables and extra files without a boot. This
// line is kept here because several tests expect it in full.
const std::string kNoMobShapes =
    "Modellen uit entity-models.txt niet gevonden: eenvoudige vormen voor de mobs (zarn setup haalt hun echte vormen)";

TEST(Boot, WithoutGameFilesTheRecordIsCompleteAndSaysWhy) {
    // Declared first and so destroyed last: the stores go back after the record of this test is
    // gone.
    const BootPutBack put_back;
    const EnvGuard offline = env_override("ZARN_OFFLINE", "1");  // no fetch of the extra files
    const auto dir = test_scratch_dir("boot-empty");
    BootProgress progress;
    EXPECT_EQ(boot_progress_stage(progress), 0u);
    EXPECT_EQ(boot_progress_message(progress), "");
    // The data folder is never made, so each reader meets a missing path and not an empty file.
    const GameData data = boot_load_game_data(progress, {dir / "data", (dir / "zarn-settings.txt").string()});

    const std::vector<std::string> expected_lines = {
        "Geen spelbestanden geladen (" + (dir / "data" / "blocks.txt").string() +
            " ontbreekt). Start via de launcher om ze op te halen.",
        "Blokken: geen spelbestanden: effen kleuren",
        "Geen voorwerpen geladen (items.txt ontbreekt)",
        kNoMobShapes,
    };
    // The whole list is compared, so an extra line, a missing one or another order fails as well.
    EXPECT_EQ(data.log_lines, expected_lines);
    EXPECT_EQ(data.blocks.summary, "geen spelbestanden: effen kleuren");
    // A failed load still leaves one texture layer and two shapes, so the block tables are not
    // empty even then.
    ASSERT_EQ(data.blocks.texture_layers.size(), 1u);
    EXPECT_EQ(data.blocks.shapes.size(), 2u);
    EXPECT_TRUE(data.items.entries.empty());
    EXPECT_TRUE(data.entities.types.empty());
    // The logo is the one sprite that does not need the client jar.
    ASSERT_EQ(data.sprites.size(), 1u);
    EXPECT_EQ(data.sprites[0].name, "zarn/logo");
    EXPECT_EQ(data.sprites[0].width, 128u);
    EXPECT_TRUE(data.font.glyphs.empty());
    EXPECT_FALSE(data.panorama);
    EXPECT_FALSE(data.clouds);
    EXPECT_FALSE(data.weather);
    // The progress keeps its last stage and message after the loader returns.
    EXPECT_EQ(boot_progress_stage(progress), kBootStageAssembly);
    EXPECT_EQ(boot_progress_message(progress), "Bijna klaar");
    std::filesystem::remove_all(dir);
}

// The model store is built once per process, but the line that the mobs are stand-ins
// comes at every start until set-up has made their shapes.
TEST(Boot, EveryStartWithoutTheMobShapesSaysSoOnce) {
    const BootPutBack put_back;
    const EnvGuard offline = env_override("ZARN_OFFLINE", "1");
    const auto dir = test_scratch_dir("boot-mob-shapes");
    BootProgress progress;
    // The second round runs in the same process with the same progress object, so a message given
    // only when the models are first built would be missing here.
    for (int start = 0; start < 2; ++start) {
        const GameData data = boot_load_game_data(progress, {dir / "data", (dir / "zarn-settings.txt").string()});
        EXPECT_EQ(std::count(data.log_lines.begin(), data.log_lines.end(), kNoMobShapes), 1) << start;
    }
    std::filesystem::create_directories(dir / "data");
    // Two comment lines without a model are enough to silence the message. Binary mode keeps the
    // line ends as written on Windows too.
    std::ofstream(dir / "data" / "entity-models.txt", std::ios::binary) << "# zarn entity-models test\n# einde\n";
    const GameData made = boot_load_game_data(progress, {dir / "data", (dir / "zarn-settings.txt").string()});
    EXPECT_EQ(std::count(made.log_lines.begin(), made.log_lines.end(), kNoMobShapes), 0);
    std::filesystem::remove_all(dir);
}

TEST(Boot, ThePanoramaComesWholeOrNotAtAll) {
    const BootPutBack put_back;
    const EnvGuard offline = env_override("ZARN_OFFLINE", "1");
    const auto dir = test_scratch_dir("boot-panorama");
    const auto background = dir / "data/assets/minecraft/textures/gui/title/background";
    std::filesystem::create_directories(background);
    // The red value marks the face: 0, 40, 80 and so on to 200, which still fits in a byte. It
    // shows below that the faces are stored by number.
    for (int face = 0; face < 6; ++face) {
        const std::vector<uint8_t> png = test_png_filled(4, 2, uint8_t(face * 40), 8, 7);
        std::ofstream(background / ("panorama_" + std::to_string(face) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    BootProgress progress;
    const GameData whole = boot_load_game_data(progress, {dir / "data", (dir / "zarn-settings.txt").string()});
    ASSERT_TRUE(whole.panorama);
    ASSERT_EQ(whole.panorama->size(), 6u);
    // The byte is widened to size_t so that it compares with face * 40 without a sign mismatch and
    // prints as a number when it fails, not as a character.
    for (size_t face = 0; face < 6; ++face) EXPECT_EQ(size_t{(*whole.panorama)[face].rgba[0]}, face * 40) << face;

    // Five faces that load are no panorama.
    std::filesystem::remove(background / "panorama_3.png");
    // The other five pictures are still in place, so only the gap at face 3 can make the panorama
    // disappear.
    const GameData holed = boot_load_game_data(progress, {dir / "data", (dir / "zarn-settings.txt").string()});
    EXPECT_FALSE(holed.panorama);
    std::filesystem::remove_all(dir);
}

TEST(Boot, TheThreadHandsOverExactlyOnce) {
    const BootPutBack put_back;
    const EnvGuard offline = env_override("ZARN_OFFLINE", "1");  // no fetch of the extra files
    const auto dir = test_scratch_dir("boot-thread");
    // The folder exists but is empty, so the boot runs to its end without any game file.
    auto boot = boot_start({dir, (dir / "zarn-settings.txt").string()});
    ASSERT_TRUE(boot.ok());
    std::optional<GameData> data = boot->game_data.receive();
    ASSERT_TRUE(data);
    // The same four lines as without a data folder: no block list, the plain colours, no items and
    // no mob shapes.
    EXPECT_EQ(data->log_lines.size(), 4u);
    // The sender is gone with the thread: nothing more will come.
    EXPECT_FALSE(boot->game_data.receive());
    // The progress is reached through a pointer and stays readable after the thread has handed
    // over its record.
    EXPECT_EQ(boot_progress_stage(*boot->progress), kBootStageAssembly);
    std::filesystem::remove_all(dir);
}

// A data folder from the fixture's block list and jar with the committed 26.3 items.
std::filesystem::path fixture_data_folder(const char* name) {
    const auto dir = test_scratch_dir(name);
    // client-jar.txt holds only the path of the jar, so the jar itself stays in the fixture folder
    // and is not copied.
    for (const char* file : {"blocks.txt", "client-jar.txt"})
        std::filesystem::copy_file(*gamedata_fixture_dir() / file, dir / file);
    // copy_file without options fails on an existing target, so the scratch folder has to start
    // without these files.
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), dir / "items.txt");
    return dir;
}

TEST(Boot, WithTheFixtureTheTablesAndEnglishNamesComeFromTheJar) {
    const BootPutBack put_back;
    const EnvGuard offline = env_override("ZARN_OFFLINE", "1");  // no fetch of the extra files
    // This has to come before fixture_data_folder, which dereferences the fixture path without a
    // check. The two guards above are undone on a skip as well.
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const auto dir = fixture_data_folder("boot-fixture");
    BootProgress progress;
    const GameData data = boot_load_game_data(progress, {dir, (dir / "zarn-settings.txt").string()});
    // Two lines only: loaded blocks give just their summary, and loaded items give no line at all.
    // The mob shapes are still reported because the folder has no entity-models.txt.
    EXPECT_EQ(data.log_lines, (std::vector<std::string>{"Blokken: " + data.blocks.summary, kNoMobShapes}));
    // The expected line above is built from this same summary, so its text needs a check of its
    // own.
    EXPECT_NE(data.blocks.summary, "geen spelbestanden: effen kleuren");
    EXPECT_EQ(data.blocks.states.size(), kFixtureStateCount);
    ASSERT_EQ(data.items.entries.size(), 1658u);
    // by_name gives the id, which is also the index into entries.
    EXPECT_EQ(data.items.entries[data.items.by_name.at("diamond_sword")].display_name, "Diamond Sword");
    EXPECT_EQ(data.items.entries[data.items.by_name.at("oak_door")].display_name, "Oak Door");  // the block's text
    // No settings file was written to this folder, so the language is the default, English.
    EXPECT_EQ(lang_state().code, "en_us");
    EXPECT_EQ(own_text("zarn.reconnect", "-"), "Reconnect");
    EXPECT_EQ(lang_lookup("block.minecraft.stone"), "Stone");
    std::filesystem::remove_all(dir);
}

// A jar of English texts only, so this runs wherever the program does, Wine too.
TEST(Boot, DutchTakesTheOwnDutchTextsAndLangJson) {
    const BootPutBack put_back;
    const EnvGuard offline = env_override("ZARN_OFFLINE", "1");  // no fetch of the extra files
    const auto dir = test_scratch_dir("boot-dutch");
    TestJar()
        .add("assets/minecraft/lang/en_us.json",
             R"({"item.minecraft.diamond_sword":"Diamond Sword","block.minecraft.oak_door":"Oak Door","block.minecraft.stone":"Stone"})")
        .write(dir / "client.jar");
    write_file_text(dir / "client-jar.txt", (dir / "client.jar").string() + "\n");
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), dir / "items.txt");
    write_file_text(dir / "lang.json", R"({"item.minecraft.diamond_sword":"Diamanten zwaard","block.minecraft.oak_door":"Eikenhouten deur"})");
    // This line alone selects Dutch; the boot reads it from the settings path that it is given,
    // not from the data folder argument.
    write_file_text(dir / "zarn-settings.txt", "language=nl_nl\n");
    BootProgress progress;
    // Not const, unlike the records in the other tests, because the open jar has to be released
    // from it below.
    GameData data = boot_load_game_data(progress, {dir, (dir / "zarn-settings.txt").string()});
    EXPECT_EQ(lang_state().code, "nl_nl");
    EXPECT_EQ(lang_selected_code(), "nl_nl");
    EXPECT_EQ(own_text("zarn.reconnect", "-"), "Opnieuw verbinden");
    // The jar has an English text under this key too, so the Dutch one must win over it.
    EXPECT_EQ(data.items.entries[data.items.by_name.at("diamond_sword")].display_name, "Diamanten zwaard");
    // There is no item text for the door in either language, so its name comes through the block
    // key, in Dutch as well.
    EXPECT_EQ(data.items.entries[data.items.by_name.at("oak_door")].display_name, "Eikenhouten deur");
    EXPECT_EQ(data.items.entries[data.items.by_name.at("stone")].display_name, "Stone");  // not in lang.json
    // The game keeps the jar open for textures it looks up later; Windows removes no open file.
    data.entity_textures.client_jar.reset();
    std::filesystem::remove_all(dir);
}

TEST(BootLanguage, WhereEachLanguageTableComesFrom) {
    const auto dir = test_scratch_dir("boot-language");
    // English from the client jar, Dutch from the assets folder before "lang.json".
    TestJar().add("assets/minecraft/lang/en_us.json", R"({"a":"jar","n":1,"o":{}})").write(dir / "client.jar");
    // The path stands on the second line with spaces around it, and the jar must still be found.
    write_file_text(dir / "client-jar.txt", "\n " + (dir / "client.jar").string() + " \n");
    write_file_text(dir / "lang.json", R"({"a":"lang.json"})");
    // Only texts are kept: the number under "n" and the object under "o" are dropped without
    // spoiling the rest of the table.
    EXPECT_EQ(boot_read_minecraft_table(dir, "en_us"), (LangTable{{"a", "jar"}}));
    // The assets file does not exist yet, so lang.json is used. Once it is written below, the same
    // call returns its text instead.
    EXPECT_EQ(boot_read_minecraft_table(dir, "nl_nl"), (LangTable{{"a", "lang.json"}}));
    write_file_text(dir / "assets/minecraft/lang/nl_nl.json", R"({"a":"assets"})");
    EXPECT_EQ(boot_read_minecraft_table(dir, "nl_nl"), (LangTable{{"a", "assets"}}));

    // Every failure is an empty table.
    write_file_text(dir / "assets/minecraft/lang/nl_nl.json", R"(["a"])");
    // The file is valid JSON but an array and not an object. lang.json is still there, yet it is
    // not tried: an assets file that exists but cannot be used does not lead to the next source.
    EXPECT_TRUE(boot_read_minecraft_table(dir, "nl_nl").empty());
    // The byte FF cannot occur in UTF-8, so the file is refused as a whole. The jar keeps its
    // path, and client-jar.txt need not change.
    TestJar().add("assets/minecraft/lang/en_us.json", "{\"a\":\"\xFF\"}").write(dir / "client.jar");
    EXPECT_TRUE(boot_read_minecraft_table(dir, "en_us").empty());
    std::filesystem::remove(dir / "client-jar.txt");
    // The jar is still on disk, but without client-jar.txt nothing leads to it.
    EXPECT_TRUE(boot_read_minecraft_table(dir, "en_us").empty());
    std::filesystem::remove_all(dir);
}

TEST(BootLanguage, MissingExtraFilesUnlessOffline) {
    const auto dir = test_scratch_dir("boot-extra");
    // The variable may be set where the tests run, so it is guarded here and then cleared before
    // the first check.
    EnvGuard offline("ZARN_OFFLINE");
    (void)env_unset("ZARN_OFFLINE");
    // Steps of two write the entries at 0, 2, 4 and so on, which leaves those at odd positions to
    // be fetched.
    for (size_t i = 0; i < kBootExtraAssetFiles.size(); i += 2) write_file_text(dir / "assets" / kBootExtraAssetFiles[i], "x");
    // Only the absent files are named, in the order of the list and without the assets folder in
    // front.
    EXPECT_EQ(boot_extra_files_to_fetch(dir),
              (std::vector<std::string>{std::string(kBootExtraAssetFiles[1]), std::string(kBootExtraAssetFiles[3]),
                                        std::string(kBootExtraAssetFiles[5]), std::string(kBootExtraAssetFiles[7])}));
    ASSERT_TRUE(env_set("ZARN_OFFLINE", "").ok());  // an empty value counts as set
    // The same files are still absent, so the empty answer comes from the variable alone.
    EXPECT_TRUE(boot_extra_files_to_fetch(dir).empty());
    std::filesystem::remove_all(dir);
}

}  // namespace boot_test
}  // namespace
