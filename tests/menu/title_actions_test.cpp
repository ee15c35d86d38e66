// The title menu's actions and input: the server forms and their file, Back, Cancel
// and Escape by screen, double clicks on both lists, the text fields, the world start
// by data version behind the EULA, deleting a world and the create-world form.
#include <gtest/gtest.h>

#include "menu/create_world.h"
#include "menu/server_list.h"
#include "menu/title_actions.h"
#include "menu/title_input.h"
#include "menu/title_layout.h"
#include "menu/world_folders.h"
#include "menu_fixture.h"
#include "support/scoped_env.h"

namespace {
namespace title_actions_test {

// Drives a TitleMenu without a window: the tests put a screen on the menu, feed it numeric
// actions, keys, clicks or characters, and check the screen, the lists and the returned
// MenuRequest. A request is work handed to the caller, such as connecting or opening a world; an
// empty result means nothing is asked of it. Time is an argument in nanoseconds, which makes the
// double-click cases exact. MenuFixture gives a test its own folder for the server file, the saves
// and the EULA, so what is read back from disk was written by that test.
constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint32_t kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEscape = 27, kKeyUp = 38, kKeyDown = 40;

// A menu over a scratch folder: its server file, its saves and (through ZARN_DATA) the
// singleplayer folder with the EULA. Pings are only marked, never sent.
struct MenuFixture {
    MenuScratchDir dir;
    // Declared after dir because its initialiser reads dir.path. Members are destroyed in reverse,
    // so the guard goes before the folder does.
    EnvGuard data = env_override("ZARN_DATA", dir.path.string());
    TitleMenu menu;
    // Sets the paths on a default-built menu instead of calling title_menu_new, so tests fill the
    // lists by hand and need no server file beforehand.
    MenuFixture() {
        menu.servers_path = dir.path / "servers.json";
        menu.own_saves = dir.path / "saves";
    }
    // Assigns the screen directly, past title_menu_set_screen, which would start pings on entering
    // the server list. Any ping mark a test finds therefore comes from the action it tried.
    void on(MenuScreen::Value screen) { menu.screen = MenuScreen{std::move(screen)}; }
    // Writes the same setting that the consent action writes, so a world start goes straight
    // through. Without it the start is parked and the Eula screen appears.
    void accept_eula() {
        std::filesystem::create_directories(dir.path / "singleplayer");
        write_text(dir.path / "singleplayer" / "eula.txt", "eula=true\n");
    }
    // Adds a list entry only. No folder is made on disk, so a test that needs one has to create it
    // under own_saves.
    void add_world(std::string name, int32_t data_version, std::string version = "26.3") {
        WorldEntry world;
        world.saves_folder = menu.own_saves;
        // Copied before the next line moves name away; in the other order the folder would be
        // taken from a moved-from string.
        world.folder = name;
        world.name = std::move(name);
        world.data_version = data_version;
        world.version = std::move(version);
        menu.worlds.push_back(std::move(world));
    }
};

// Lists the addresses that have a ping state, whatever that state is: a mark alone shows that a
// ping was asked for.
std::vector<std::string> pinged(const TitleMenu& menu) {
    std::vector<std::string> out;
    for (const auto& [address, state] : menu.pings) out.push_back(address);
    return out;
}

// Adds, edits and deletes in one walk; each part builds on the list and the file left by the part
// before it.
TEST(TitleActions, SavingServersWritesTheFileAndPingsOnlyTheSavedAddress) {
    MenuFixture f;
    f.menu.servers = {{"Oud", "oud.example"}};
    f.on(MenuScreen::Multiplayer{});
    // The form opens without an index, which marks a new entry. Its name is filled in already, so
    // focus 1 sends typing to the address field.
    EXPECT_FALSE(title_menu_action(f.menu, 6, 0, 0));
    ASSERT_EQ(f.menu.screen, MenuScreen{(MenuScreen::EditServer{std::nullopt, "Minecraft-server", "", 1})});
    // A name of blanks falls back to the default name and the address loses its outer blanks, so
    // the new row is Minecraft-server at nieuw.example:25570.
    f.menu.screen.get<MenuScreen::EditServer>()->name = "  \t ";
    f.menu.screen.get<MenuScreen::EditServer>()->address = " nieuw.example:25570 ";
    title_menu_action(f.menu, 11, 0, 0);
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::Multiplayer>());
    ASSERT_EQ(f.menu.servers.size(), 2u);
    EXPECT_EQ(f.menu.servers[1], (ServerListEntry{"Minecraft-server", "nieuw.example:25570"}));
    EXPECT_EQ(f.menu.server_selection, std::optional<size_t>(1));
    // The older oud.example has no mark: saving pings the one address and does not refresh the
    // whole list.
    EXPECT_EQ(pinged(f.menu), std::vector<std::string>{"nieuw.example:25570"});
    EXPECT_EQ(server_list_load(f.menu.servers_path).entries, f.menu.servers);

    // Editing keeps the entry's place and the selection.
    f.menu.server_selection = 0;
    title_menu_action(f.menu, 7, 0, 0);
    // Index 0 makes the save replace that entry instead of adding one, and the focus starts on the
    // name, unlike the form for a new server.
    ASSERT_EQ(f.menu.screen, MenuScreen{(MenuScreen::EditServer{0, "Oud", "oud.example", 0})});
    f.menu.screen.get<MenuScreen::EditServer>()->name = "Nieuw";
    title_menu_action(f.menu, 11, 0, 0);
    EXPECT_EQ(f.menu.servers[0], (ServerListEntry{"Nieuw", "oud.example"}));
    EXPECT_EQ(f.menu.server_selection, std::optional<size_t>(0));

    // Delete leaves no selection and rewrites the file at once; without a selection nothing happens.
    title_menu_handle_key(f.menu, 46, 0);
    EXPECT_FALSE(f.menu.server_selection);
    EXPECT_EQ(server_list_load(f.menu.servers_path).entries,
              (std::vector<ServerListEntry>{{"Minecraft-server", "nieuw.example:25570"}}));
    title_menu_action(f.menu, 8, 0, 0);
    // With a selection this action opened the edit form; now it must leave the server list on
    // screen.
    title_menu_action(f.menu, 7, 0, 0);
    EXPECT_EQ(f.menu.servers.size(), 1u);
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::Multiplayer>());
}

TEST(TitleActions, ConnectFromTheListOrTheTypedAddress) {
    MenuFixture f;
    f.menu.servers = {{"A", "a.example"}};
    f.on(MenuScreen::Multiplayer{});
    EXPECT_FALSE(title_menu_handle_key(f.menu, kKeyEnter, 0));  // nothing selected
    f.menu.server_selection = 0;
    std::optional<MenuRequest> request = title_menu_handle_key(f.menu, kKeyEnter, 0);
    // ASSERT and not EXPECT, because the next line reads through the optional, which is undefined
    // when it is empty.
    ASSERT_TRUE(request);
    EXPECT_EQ(std::get<MenuRequest::Connect>(request->value).address, "a.example");
    // The screen changes as soon as the request is made, before any connection exists, and both
    // carry the same address.
    EXPECT_EQ(f.menu.screen, MenuScreen{MenuScreen::Connecting{"a.example"}});

    // Blanks connect to an empty address: the game loop shows its error.
    f.on(MenuScreen::DirectConnect{"   "});
    request = title_menu_handle_key(f.menu, kKeyEnter, 0);
    ASSERT_TRUE(request);
    EXPECT_EQ(std::get<MenuRequest::Connect>(request->value).address, "");

    // Escape while connecting cancels without new pings.
    request = title_menu_handle_key(f.menu, kKeyEscape, 0);
    ASSERT_TRUE(request);
    EXPECT_TRUE(std::holds_alternative<MenuRequest::CancelConnect>(request->value));
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::Multiplayer>());
    EXPECT_TRUE(f.menu.pings.empty());
}

TEST(TitleActions, BackAndEscapeByScreen) {
    // DirectConnect is listed twice because Back and Escape lead to the same screen, but only Back
    // refreshes the pings there. The Message rows differ in nothing but their title and key, yet
    // the three about worlds and the EULA return to the world list and the lost connection to the
    // servers. The title decides the way back, so rewording one can change where it leads.
    const struct {
        MenuScreen::Value from;
        uint32_t key;  // 0: the Back action itself
        MenuScreen::Value to;
        bool pings;
    } cases[] = {
        {MenuScreen::Multiplayer{}, 0, MenuScreen::Title{}, false},
        {MenuScreen::WorldSelect{}, kKeyEscape, MenuScreen::Title{}, false},
        {MenuScreen::Message{"Kan de wereld niet openen", "x"}, 0, MenuScreen::WorldSelect{}, false},
        {MenuScreen::Message{"Kan de EULA niet opslaan", "x"}, kKeyEscape, MenuScreen::WorldSelect{}, false},
        {MenuScreen::Message{"Verwijderen mislukt", "x"}, 0, MenuScreen::WorldSelect{}, false},
        {MenuScreen::Message{"Verbinding verbroken", "x"}, kKeyEscape, MenuScreen::Multiplayer{}, true},
        {MenuScreen::DirectConnect{"a"}, 0, MenuScreen::Multiplayer{}, true},
        {MenuScreen::DirectConnect{"a"}, kKeyEscape, MenuScreen::Multiplayer{}, false},
        {MenuScreen::EditServer{}, kKeyEscape, MenuScreen::Multiplayer{}, false},
        {MenuScreen::Title{}, kKeyEscape, MenuScreen::Title{}, false},
        {MenuScreen::Progress{"Wereld laden", "s"}, kKeyEscape, MenuScreen::Progress{"Wereld laden", "s"}, false},
        {MenuScreen::CreateWorld{}, kKeyEscape, MenuScreen::WorldSelect{}, false},
        {MenuScreen::DeleteWorld{0}, kKeyEscape, MenuScreen::WorldSelect{}, false},
        {MenuScreen::UpgradeWorld{0}, kKeyEscape, MenuScreen::WorldSelect{}, false},
    };
    for (const auto& c : cases) {
        // A fresh menu for each row, with one saved server, so that a refresh of the pings shows
        // up as a map that is not empty.
        MenuFixture f;
        f.menu.servers = {{"A", "a.example"}};
        f.on(c.from);
        const std::optional<MenuRequest> request =
            c.key ? title_menu_handle_key(f.menu, c.key, 0) : title_menu_action(f.menu, 10, 0, 0);
        EXPECT_FALSE(request);
        // The rows have no name of their own; the variant's index and the key tell which one
        // failed.
        EXPECT_EQ(f.menu.screen, MenuScreen{c.to}) << c.from.index() << " key " << c.key;
        EXPECT_EQ(!f.menu.pings.empty(), c.pings) << c.from.index() << " key " << c.key;
        // Going back by action or key leaves the sound flag alone.
        EXPECT_FALSE(f.menu.click_sound);
    }
}

// Cancelling does not return to the world list at once: the local server may already be starting,
// so the caller is asked to stop it while a second progress screen is shown. Escape does nothing
// on a progress screen, as the table in BackAndEscapeByScreen shows, so this action is the way out
// tested here.
TEST(TitleActions, CancellingAStartingWorldStopsTheLocalServer) {
    MenuFixture f;
    f.on(MenuScreen::Progress{"Wereld laden", "Server starten..."});
    const std::optional<MenuRequest> request = title_menu_action(f.menu, 12, 0, 0);
    ASSERT_TRUE(request);
    EXPECT_TRUE(std::holds_alternative<MenuRequest::StopLocalServer>(request->value));
    EXPECT_EQ(f.menu.screen, MenuScreen{(MenuScreen::Progress{"Wereld opslaan", "Server stoppen..."})});
}

TEST(TitleActions, DoubleClicksOnTheLists) {
    MenuFixture f;
    // Without consent the double click on a world would end on the Eula screen and return no
    // request.
    f.accept_eula();
    // All five entries are equal, so clicks on rows 3 and 2 can be told apart only by row number,
    // not by what the entries hold.
    f.menu.servers.assign(5, ServerListEntry{"S", "s.example"});
    f.add_world("a", 5023);
    f.add_world("b", 5023);
    f.add_world("c", 5023);
    f.add_world("d", 5023);
    f.on(MenuScreen::Multiplayer{});

    // 0.4 s apart, or on another row, only selects.
    EXPECT_FALSE(title_menu_action(f.menu, 15, 3, 10 * kSecond));
    // Exactly 400,000,000 ns after the first click, which is already too late; 399,999,999 ns
    // still counts further down, so the limit itself is excluded. The third click is only 0.1 s
    // after this one but on another row.
    EXPECT_FALSE(title_menu_action(f.menu, 15, 3, 10 * kSecond + 400'000'000));
    EXPECT_FALSE(title_menu_action(f.menu, 15, 2, 10 * kSecond + 500'000'000));
    EXPECT_EQ(f.menu.server_selection, std::optional<size_t>(2));
    // Server row 3 and then world row 3 quickly: two lists, no double click.
    EXPECT_FALSE(title_menu_action(f.menu, 15, 3, 20 * kSecond));
    // One nanosecond later and with the same row number: the remembered click has to include which
    // list it was on, or this would open a world.
    EXPECT_FALSE(title_menu_action(f.menu, 16, 3, 20 * kSecond + 1));
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::Multiplayer>());

    // A quick second click on a server connects, silently.
    f.menu.click_sound = false;
    // Ten seconds after the previous group, so no earlier click can pair with this one.
    EXPECT_FALSE(title_menu_action(f.menu, 15, 1, 30 * kSecond));
    const std::optional<MenuRequest> connect = title_menu_action(f.menu, 15, 1, 30 * kSecond + 399'999'999);
    ASSERT_TRUE(connect);
    EXPECT_TRUE(std::holds_alternative<MenuRequest::Connect>(connect->value));
    EXPECT_FALSE(f.menu.click_sound);

    // On a world it sounds and opens the world.
    f.on(MenuScreen::WorldSelect{});
    EXPECT_FALSE(title_menu_action(f.menu, 16, 1, 40 * kSecond));
    const std::optional<MenuRequest> open = title_menu_action(f.menu, 16, 1, 40 * kSecond + 100);
    ASSERT_TRUE(open);
    // The worlds were added as a, b, c and d, so row 1 is b.
    EXPECT_EQ(std::get<MenuRequest::OpenWorld>(open->value).world.name, "b");
    EXPECT_TRUE(f.menu.click_sound);
}

TEST(TitleActions, ClicksSoundExceptOnFieldsAndRows) {
    MenuFixture f;
    f.menu.servers = {{"A", "a.example"}};
    f.on(MenuScreen::Multiplayer{});
    // 640 x 480, scale 2: row 0 starts at (16, 74); "Server betreden" (disabled) at (12, 372).
    EXPECT_FALSE(title_menu_handle_click(f.menu, 20, 80, 640, 480, 0));
    EXPECT_EQ(f.menu.server_selection, std::optional<size_t>(0));
    EXPECT_FALSE(f.menu.click_sound);
    title_menu_handle_click(f.menu, 1, 1, 640, 480, kSecond);  // nothing there
    EXPECT_FALSE(f.menu.click_sound);
    // The first click selected a server, which enables the button, so this one returns a Connect.
    // The height 380 is 8 pixels below the button's top edge.
    const std::optional<MenuRequest> request = title_menu_handle_click(f.menu, 20, 380, 640, 480, 2 * kSecond);
    ASSERT_TRUE(request);
    EXPECT_TRUE(std::holds_alternative<MenuRequest::Connect>(request->value));
    EXPECT_TRUE(f.menu.click_sound);

    // A disabled button ignores the click.
    f.menu.click_sound = false;
    // The blank address is what disables the button. Enter is not held back in the same way:
    // ConnectFromTheListOrTheTypedAddress connects with only blanks typed.
    f.on(MenuScreen::DirectConnect{" "});
    // The height comes to 341: 168 layout units doubled by the scale, and 5 pixels into the
    // button.
    title_menu_handle_click(f.menu, 330, 2 * (60 + 108) + 5, 640, 480, 0);
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::DirectConnect>());
    EXPECT_FALSE(f.menu.click_sound);
}

TEST(TitleActions, TextFieldsTakeCharactersUpToTheLimit) {
    MenuFixture f;
    f.on(MenuScreen::EditServer{std::nullopt, "", "", 0});
    // Three of these eight are kept: a, U+E9 and U+1F600. The control characters 1F, 7F and 9F are
    // dropped, and so are D800, a surrogate, and 110000, which lies past the end of Unicode. Those
    // last two are casts because a character literal cannot name them.
    for (char32_t c : {U'a', U'\x1F', U'\x7F', U'\x9F', U'\xE9', U'\U0001F600', char32_t(0xD800), char32_t(0x110000)}) {
        title_menu_input_char(f.menu, c);
    }
    EXPECT_EQ(f.menu.screen.get<MenuScreen::EditServer>()->name, "a\xC3\xA9\xF0\x9F\x98\x80");
    // One press removes the whole last character, here four bytes of UTF-8; taking a single byte
    // would leave broken text behind.
    title_menu_handle_key(f.menu, kKeyBackspace, 0);
    EXPECT_EQ(f.menu.screen.get<MenuScreen::EditServer>()->name, "a\xC3\xA9");
    title_menu_handle_key(f.menu, kKeyTab, 0);
    title_menu_input_char(f.menu, U'x');
    EXPECT_EQ(f.menu.screen.get<MenuScreen::EditServer>()->address, "x");

    // Characters beyond the Basic Multilingual Plane count as one each.
    f.on(MenuScreen::DirectConnect{});
    // Of 130 typed characters 128 stay. The limit counts characters and not bytes, so the field
    // holds 512 bytes.
    for (int i = 0; i < 130; ++i) title_menu_input_char(f.menu, U'\U0001F600');
    const std::string& address = f.menu.screen.get<MenuScreen::DirectConnect>()->address;
    EXPECT_EQ(address.size(), 128u * 4);
    // More presses than characters: the last 72 meet an empty field and must do nothing.
    for (int i = 0; i < 200; ++i) title_menu_handle_key(f.menu, kKeyBackspace, 0);
    EXPECT_EQ(f.menu.screen.get<MenuScreen::DirectConnect>()->address, "");

    // A broken byte at the end goes alone; screens without a field ignore typing.
    f.on(MenuScreen::DirectConnect{"ab\xC3"});
    // C3 opens a two-byte sequence whose second byte is absent, so the b before it must not be
    // taken for part of the same character.
    title_menu_handle_key(f.menu, kKeyBackspace, 0);
    EXPECT_EQ(f.menu.screen.get<MenuScreen::DirectConnect>()->address, "ab");
    f.on(MenuScreen::Title{});
    title_menu_input_char(f.menu, U'a');
    title_menu_handle_key(f.menu, kKeyBackspace, 0);
    EXPECT_EQ(f.menu.screen, MenuScreen{MenuScreen::Title{}});
}

// The server form's fields edit as the chat line does: Ctrl+A selects the old name so
// typing replaces it, the caret moves, and each field keeps its own text.
TEST(TitleActions, TextFieldsSelectAllAndEditAtTheCaret) {
    constexpr uint32_t kKeyHome = 36, kKeyLeft = 37, kKeyA = 65;
    constexpr TextKeyMods kCtrl{true, false};
    MenuFixture f;
    f.on(MenuScreen::EditServer{0, "Minecraft-server", "oud.example", 0});
    // Fetches the form anew and returns a copy, so a check holds no pointer into a screen that
    // later input may replace.
    const auto form = [&] { return *f.menu.screen.get<MenuScreen::EditServer>(); };
    title_menu_handle_key(f.menu, kKeyA, 0, kCtrl);
    // A string literal ends in a zero character, which the range loop visits too; the test on c
    // keeps it from being typed.
    for (char32_t c : U"Thuis") if (c) title_menu_input_char(f.menu, c);
    EXPECT_EQ(form().name, "Thuis");
    title_menu_handle_key(f.menu, kKeyHome, 0);
    for (char32_t c : U"Mijn ") if (c) title_menu_input_char(f.menu, c);
    // The field now reads "Mijn Thuis" with the caret behind the blank. Left moves it in front of
    // that blank, so Backspace takes the n and leaves "Mij Thuis".
    title_menu_handle_key(f.menu, kKeyLeft, 0);
    title_menu_handle_key(f.menu, kKeyBackspace, 0);
    EXPECT_EQ(form().name, "Mij Thuis");
    EXPECT_EQ(form().address, "oud.example");
    // The address field starts with its caret at the end; Ctrl+A and Backspace empty it.
    title_menu_handle_key(f.menu, kKeyTab, 0);
    title_menu_input_char(f.menu, U'x');
    EXPECT_EQ(form().address, "oud.examplex");
    // The selection covers the focused field only, so the name typed earlier is not what Backspace
    // clears.
    title_menu_handle_key(f.menu, kKeyA, 0, kCtrl);
    title_menu_handle_key(f.menu, kKeyBackspace, 0);
    EXPECT_EQ(form().address, "");
    // A plain A is a typed letter for the field, never a key of the editor.
    EXPECT_FALSE(title_menu_handle_key(f.menu, kKeyA, 0));
    // Letters arrive through title_menu_input_char; if the key press typed as well, one A would
    // appear twice.
    EXPECT_EQ(form().address, "");
}

TEST(TitleActions, ArrowKeysAndTheWheelMoveThroughTheList) {
    MenuFixture f;
    f.menu.servers.assign(5, ServerListEntry{"S", "s.example"});
    f.on(MenuScreen::Multiplayer{});
    // The steps share one menu, so each starts from the selection of the one before. With nothing
    // selected, Up picks row 0; after that both ends hold, Up at row 0 and Down at row 4.
    const struct {
        uint32_t key;
        size_t selection;
    } steps[] = {{kKeyUp, 0}, {kKeyUp, 0}, {kKeyDown, 1}, {kKeyDown, 2}, {kKeyDown, 3},
                 {kKeyDown, 4}, {kKeyDown, 4}, {kKeyUp, 3}};
    for (const auto& step : steps) {
        title_menu_handle_key(f.menu, step.key, 0);
        EXPECT_EQ(f.menu.server_selection, std::optional<size_t>(step.selection));
    }
    // The selection went as far as row 4 and the list did not scroll: the key handler is not given
    // the window size, so it cannot tell which rows are visible.
    EXPECT_EQ(f.menu.server_scroll, 0u);

    // 1280 x 720 shows 3 server rows: the wheel stops at 5 - 3.
    for (int i = 0; i < 4; ++i) title_menu_scroll(f.menu, -1, 1280, 720);
    EXPECT_EQ(f.menu.server_scroll, 2u);
    title_menu_scroll(f.menu, 1, 1280, 720);
    // One notch up shows at once, because the two notches beyond the end were not saved up. A
    // count kept past the limit would need three before the list moved.
    EXPECT_EQ(f.menu.server_scroll, 1u);
    for (int i = 0; i < 3; ++i) title_menu_scroll(f.menu, 1, 1280, 720);
    EXPECT_EQ(f.menu.server_scroll, 0u);
    // Fewer servers than rows never scroll.
    f.menu.servers.resize(2);
    title_menu_scroll(f.menu, -1, 1280, 720);
    EXPECT_EQ(f.menu.server_scroll, 0u);
}

TEST(TitleActions, WorldsOpenByTheirDataVersion) {
    MenuFixture f;
    f.accept_eula();
    // The game opens 5023 without a question, so 5024, 5023 and 4000 stand for a newer, an equal
    // and an older world.
    f.add_world("nieuwer", 5024, "26.4");
    f.add_world("eigen", 5023);
    f.add_world("ouder", 4000, "1.21");
    f.on(MenuScreen::WorldSelect{});

    // A newer world is refused without a request. The message shows the version text and not the
    // data version, which only decides the outcome.
    EXPECT_FALSE(worlds_open_world(f.menu, 0));
    EXPECT_EQ(f.menu.screen, MenuScreen{(MenuScreen::Message{"Kan de wereld niet openen",
                                                             "Deze wereld is van Minecraft 26.4; Zarn speelt 26.3."})});

    std::optional<MenuRequest> request = worlds_open_world(f.menu, 1);
    ASSERT_TRUE(request);
    EXPECT_FALSE(std::get<MenuRequest::OpenWorld>(request->value).backup);
    EXPECT_EQ(f.menu.screen, MenuScreen{(MenuScreen::Progress{"Wereld laden", "Server starten..."})});

    // No request yet: the prompt remembers index 2 and the start waits for the player's answer.
    EXPECT_FALSE(worlds_open_world(f.menu, 2));
    EXPECT_EQ(f.menu.screen, MenuScreen{MenuScreen::UpgradeWorld{2}});
    // This action and 32 are the two answers to the prompt; both open the same world and differ in
    // whether the request asks for a backup.
    request = title_menu_action(f.menu, 31, 0, 0);
    ASSERT_TRUE(request);
    EXPECT_EQ(std::get<MenuRequest::OpenWorld>(request->value).world.name, "ouder");
    EXPECT_TRUE(std::get<MenuRequest::OpenWorld>(request->value).backup);

    // The prompt is put up afresh, so the second answer does not depend on where the first one
    // left the menu.
    f.on(MenuScreen::UpgradeWorld{2});
    request = title_menu_action(f.menu, 32, 0, 0);
    ASSERT_TRUE(request);
    EXPECT_FALSE(std::get<MenuRequest::OpenWorld>(request->value).backup);

    // A prompt for a world that vanished does nothing; nor does an index past the list.
    f.on(MenuScreen::UpgradeWorld{7});
    EXPECT_FALSE(title_menu_action(f.menu, 31, 0, 0));
    // With three worlds, 3 is the first index past the end. It must be rejected before the list is
    // read.
    EXPECT_FALSE(worlds_open_world(f.menu, 3));
    EXPECT_EQ(f.menu.screen, MenuScreen{MenuScreen::UpgradeWorld{7}});
}

TEST(TitleActions, TheEulaGateParksTheStartUntilConsent) {
    MenuFixture f;
    f.add_world("eigen", 5023);
    f.menu.world_selection = 0;
    f.on(MenuScreen::WorldSelect{});

    // Escape on the consent screen drops the parked start.
    EXPECT_FALSE(title_menu_handle_key(f.menu, kKeyEnter, 0));
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::Eula>());
    // The world has the right version, but there is no eula.txt yet, so the start is stored here
    // instead of being returned as a request.
    EXPECT_TRUE(f.menu.pending_start);
    title_menu_handle_key(f.menu, kKeyEscape, 0);
    EXPECT_FALSE(f.menu.pending_start);
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::WorldSelect>());

    // A write failure keeps the start parked: here the singleplayer folder is a file.
    title_menu_action(f.menu, 17, 0, 0);
    // A plain file under this name keeps the folder from being created, so eula.txt has nowhere to
    // go.
    write_text(f.dir.path / "singleplayer", "geen map");
    EXPECT_FALSE(title_menu_action(f.menu, 30, 0, 0));
    ASSERT_TRUE(f.menu.screen.is<MenuScreen::Message>());
    EXPECT_EQ(f.menu.screen.get<MenuScreen::Message>()->title, "Kan de EULA niet opslaan");
    EXPECT_FALSE(f.menu.screen.get<MenuScreen::Message>()->text.empty());
    // Kept so that a second consent can start the world without the player choosing it again.
    EXPECT_TRUE(f.menu.pending_start);

    // Consent writes the file and starts the parked world at once.
    std::filesystem::remove(f.dir.path / "singleplayer");
    // The failure message is still on screen at this point: consent goes by the parked start and
    // does not need the Eula screen to be showing.
    const std::optional<MenuRequest> request = title_menu_action(f.menu, 30, 0, 0);
    ASSERT_TRUE(request);
    EXPECT_EQ(std::get<MenuRequest::OpenWorld>(request->value).world.name, "eigen");
    // Cleared once used; otherwise the next consent would start the same world a second time.
    EXPECT_FALSE(f.menu.pending_start);
    EXPECT_EQ(f.menu.screen, MenuScreen{(MenuScreen::Progress{"Wereld laden", "Server starten..."})});
    EXPECT_EQ(read_text(f.dir.path / "singleplayer" / "eula.txt"),
              "# Geaccepteerd door de speler in Zarn (https://aka.ms/MinecraftEULA)\neula=true\n");
    // Takes no path: it finds the file through ZARN_DATA, which the fixture points at the scratch
    // folder.
    EXPECT_TRUE(eula_accepted());
    // Consent with nothing parked only writes.
    f.on(MenuScreen::Eula{});
    EXPECT_FALSE(title_menu_action(f.menu, 30, 0, 0));
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::Eula>());
}

TEST(TitleActions, AFailedDeleteShowsWhy) {
    MenuFixture f;
    f.add_world("zonder-level-dat", 5023);
    // The folder is real but empty. The delete is refused, and the folder must still be on disk
    // afterwards.
    std::filesystem::create_directories(f.menu.own_saves / "zonder-level-dat");
    f.menu.world_selection = 0;
    f.on(MenuScreen::WorldSelect{});
    // The same action has two meanings: on the world list it asks about the selected world, and on
    // the prompt it confirms the delete.
    title_menu_action(f.menu, 19, 0, 0);
    ASSERT_EQ(f.menu.screen, MenuScreen{MenuScreen::DeleteWorld{0}});
    title_menu_action(f.menu, 19, 0, 0);
    ASSERT_TRUE(f.menu.screen.is<MenuScreen::Message>());
    EXPECT_EQ(f.menu.screen.get<MenuScreen::Message>()->title, "Verwijderen mislukt");
    EXPECT_TRUE(std::filesystem::exists(f.menu.own_saves / "zonder-level-dat"));
    // Back from that message returns to the (reloaded) world list.
    title_menu_action(f.menu, 10, 0, 0);
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::WorldSelect>());
}

// Lays the menu out at 1280 x 720 and returns the label of the first button with this action. A
// disabled button gets " (uit)" behind its label, so one comparison checks text and state
// together; an action without a button gives an empty string.
std::string label_of(const TitleMenu& menu, uint64_t action) {
    for (const MenuButton& b : title_menu_layout(menu, 1280, 720)) {
        if (b.action == action) return b.label + (b.enabled ? "" : " (uit)");
    }
    return "";
}

TEST(CreateWorldForm, OpensWithAFreeNameAndCyclesItsSwitches) {
    MenuFixture f;
    f.add_world("Nieuwe wereld (2)", 5023);
    f.add_world("Nieuwe wereld", 5023);
    f.on(MenuScreen::WorldSelect{});
    title_menu_action(f.menu, 18, 0, 0);
    ASSERT_TRUE(f.menu.screen.is<MenuScreen::CreateWorld>());
    // The plain name and number 2 are both taken, so the first free name is number 3, whatever
    // order the worlds are listed in.
    EXPECT_EQ(f.menu.screen.get<MenuScreen::CreateWorld>()->settings.name, "Nieuwe wereld (3)");
    // Only "Nieuwe wereld (2)" is passed here, so the plain name is free: the search begins
    // without a number and does not count on from the highest one.
    EXPECT_EQ(create_world_form(std::span(f.menu.worlds).first(1)).settings.name, "Nieuwe wereld");

    // The steps run in order on one form. Hardcore shows its own difficulty and cheats off, both
    // disabled, yet the next mode brings back "Normaal" and "Aan". So the mode may only change
    // what is shown, never the stored choices.
    const struct {
        uint64_t action;
        uint64_t shown;  // the button whose label is checked
        const char* label;
    } steps[] = {
        {24, 24, "Moeilijkheid: Moeilijk"},  {24, 24, "Moeilijkheid: Vredig"},
        {24, 24, "Moeilijkheid: Makkelijk"}, {24, 24, "Moeilijkheid: Normaal"},
        {25, 25, "Cheats toestaan: Aan"},    {23, 23, "Spelmodus: Creative"},
        {23, 23, "Spelmodus: Hardcore"},     {0, 24, "Moeilijkheid: Hardcore (uit)"},
        {0, 25, "Cheats toestaan: Uit (uit)"}, {23, 23, "Spelmodus: Survival"},
        {0, 24, "Moeilijkheid: Normaal"},    {0, 25, "Cheats toestaan: Aan"},
        {26, 26, "Wereldtype: Superplat"},   {26, 26, "Wereldtype: Grote biomen"},
        {26, 26, "Wereldtype: Versterkt"},   {26, 26, "Wereldtype: Standaard"},
        {27, 27, "Bouwwerken: Uit"},         {28, 28, "Bonuskist: Aan"},
    };
    for (const auto& step : steps) {
        if (step.action != 0) title_menu_action(f.menu, step.action, 0, 0);  // 0: only look again
        EXPECT_EQ(label_of(f.menu, step.shown), step.label);
    }
}

TEST(CreateWorldForm, CreateHandsOnTheSettings) {
    MenuFixture f;
    // Enter would otherwise park the start and return no request to look into.
    f.accept_eula();
    // A blank name becomes the default, while any other name keeps its outer blanks. Mode 2 loses
    // its cheats as the settings are handed on, matching what the form shows for Hardcore; mode 0
    // keeps them.
    const struct {
        const char* name;
        uint8_t game_mode;
        bool cheats;
        const char* created_name;
        bool created_cheats;
    } cases[] = {
        {"   ", 2, true, "Nieuwe wereld", false},
        {" Mijn wereld ", 0, true, " Mijn wereld ", true},
        {"", 1, false, "Nieuwe wereld", false},
    };
    for (const auto& c : cases) {
        MenuScreen::CreateWorld form = create_world_form({});
        form.settings.name = c.name;
        form.settings.game_mode = c.game_mode;
        form.settings.cheats = c.cheats;
        form.settings.seed = " -12 abc";
        form.settings.difficulty = "easy";
        f.on(form);
        const std::optional<MenuRequest> request = title_menu_handle_key(f.menu, kKeyEnter, 0);
        ASSERT_TRUE(request);
        // Refers into request, which therefore has to stay alive until the checks are done.
        const NewWorldSettings& made = std::get<MenuRequest::CreateWorld>(request->value).settings;
        EXPECT_EQ(made.name, c.created_name);
        EXPECT_EQ(made.cheats, c.created_cheats);
        // The seed is handed on as typed, with its blank, sign and letters; the menu does not turn
        // it into a number.
        EXPECT_EQ(made.seed, " -12 abc");
        EXPECT_EQ(made.difficulty, "easy");
        EXPECT_EQ(made.game_mode, c.game_mode);
        EXPECT_TRUE(f.menu.screen.is<MenuScreen::Progress>());
    }

    // Focus: Tab and the field buttons; later codes act as the seed field; other screens ignore them.
    f.on(create_world_form({}));
    // Moves the focus to the seed field, and 13 moves it back to the name.
    title_menu_action(f.menu, 29, 0, 0);
    EXPECT_EQ(f.menu.screen.get<MenuScreen::CreateWorld>()->focus, 1);
    title_menu_action(f.menu, 13, 0, 0);
    EXPECT_EQ(f.menu.screen.get<MenuScreen::CreateWorld>()->focus, 0);
    title_menu_action(f.menu, 77, 0, 0);
    EXPECT_EQ(f.menu.screen.get<MenuScreen::CreateWorld>()->focus, 1);
    title_menu_input_char(f.menu, U'7');
    EXPECT_EQ(f.menu.screen.get<MenuScreen::CreateWorld>()->settings.seed, "7");
    f.on(MenuScreen::WorldSelect{});
    // The world list holds no form, so these codes have to look at the screen before they touch
    // any settings.
    for (uint64_t code : {22u, 23u, 26u, 29u, 77u}) EXPECT_FALSE(title_menu_action(f.menu, code, 0, 0));
    EXPECT_TRUE(f.menu.screen.is<MenuScreen::WorldSelect>());
}

}  // namespace title_actions_test
}  // namespace
