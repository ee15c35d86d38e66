// `zarn setup` and `zarn check-data` end to end: the program runs with a fake HOME,
// a fake java and a fake curl first (and alone) on PATH, and Mojang's services served
// from a folder tree by that curl.
#include <gtest/gtest.h>

#include "gamedata/setup_fixture.h"
#include "support/platform_skip.h"

namespace {

using namespace setup_test;

// What the summary line says after the state count (the tiny fixture jar leaves most
// blocks without textures; the block table's own tests check those numbers).
std::string summary_rest(const std::string& out) {
    // The count is part of the searched text, so another number of states also gives "(no
    // summary)" and the comparison of the whole output fails. If no newline follows, end is npos
    // and the length stays larger than what is left, so substr takes the rest of the text.
    const std::string start = "Klaar. 35723 blok-toestanden: ";
    const size_t at = out.find(start);
    if (at == std::string::npos) return "(no summary)";
    const size_t end = out.find('\n', at);
    return out.substr(at + start.size(), end - at - start.size());
}

// The files that a failed setup must not leave behind. entity-models.txt is not among them,
// because it is written even when the rest fails.
constexpr const char* kData[] = {"blocks.txt", "items.txt", "entities.txt", "client-jar.txt"};

// A user with the game installed and Java on PATH.
ProgramEnv installed_env(const fs::path& scratch) {
    // Only scratch and data belong to the test. The home and the PATH folder are the shared
    // fixture's own, so a test that needs a different home points env_.home elsewhere instead of
    // changing files there.
    return {.scratch = scratch,
            .home = fixture_root() / "home",
            .data = scratch / "data",
            .path = fixture_root() / "bin-java",
            .extra = {}};
}

// One setup of the installed user, run once for the suite: its own test checks the
// run, and the tests that need a prepared data folder start from a copy of its data
// folder instead of running a setup of their own.
struct InstalledRun {
    // Kept so that a test can run another command, such as check-data, on the same data folder.
    ProgramEnv env;
    ProgramRun run;
    std::vector<std::string> curl;
};

// The first call does the run and later calls in the same process get the same object, also when
// the run failed. Callers therefore check exit_code before they rely on the data folder, and copy
// the folder if they want to change it.
const InstalledRun& installed_run() {
    static const InstalledRun shared = [] {
        InstalledRun made;
        made.env = installed_env(make_scratch("SetupCommand.installed"));
        // The fake curl answers from this tree, so it has to be there before the program starts.
        make_services(made.env.scratch);
        made.run = run_program(made.env, {"setup"});
        made.curl = curl_runs(made.env.scratch);
        return made;
    }();
    return shared;
}

// Starts each test as a user with the game and Java, with a scratch folder of its own and no data
// folder yet. Nothing is served until the test calls make_services, so leaving that call out is
// how a test makes the downloads fail.
class SetupCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("the fake java and curl are Python programs");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        env_ = installed_env(make_scratch(std::string(info->test_suite_name()) + "." + info->name()));
    }

    // A user without any installation, Java or other program than curl.
    void without_installation() {
        // The empty home lies in scratch, so whatever a run writes there stays out of the shared
        // fixture.
        env_.home = env_.scratch / "home";
        fs::create_directories(env_.home);
        // run_program passes this folder as the whole PATH, so Java cannot be found through it.
        env_.path = fixture_root() / "bin-curl";
    }

    ProgramRun setup(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "setup");
        return run_program(env_, args);
    }
    ProgramRun check_data() { return run_program(env_, {"check-data"}); }

    // This test's data folder as the suite's installed run left it.
    void start_from_the_installed_run() {
        // The stored jar path is absolute and points into the fixture's home, so it still holds in
        // the copied folder. The copy has no overwrite option, so this must come before anything
        // else writes to env_.data.
        ASSERT_EQ(installed_run().run.exit_code, 0) << installed_run().run.err;
        fs::copy(installed_run().env.data, env_.data, fs::copy_options::recursive);
    }

    // client-jar.txt is left out because it holds a path that differs per machine and test; the
    // tests compare it themselves.
    static void expect_lists_as_expected(const fs::path& data) {
        for (const char* name : {"blocks.txt", "items.txt", "entities.txt"})
            EXPECT_EQ(read_text(data / name), read_text(fixture_root() / "expected" / name)) << name;
    }

    ProgramEnv env_;
};

TEST_F(SetupCommand, InstalledGameAndJavaOnPathPrepareEveryFile) {
    const fs::path data = installed_run().env.data;
    const ProgramRun& run = installed_run().run;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const fs::path jar = fixture_root() / "home" / ".minecraft" / "versions" / "26.3" / "26.3.jar";
    // The whole output is compared, so an added, missing or moved line fails. Only the end of the
    // summary line is taken from the output itself.
    EXPECT_EQ(run.out,
              "[1/4] Minecraft zoeken ...\n"
              "      " + jar.string() + "\n"
              "[2/4] Java zoeken ...\n"
              "      Java 25: " + (fixture_root() / "bin-java" / "java").string() + "\n"
              "[3/4] Server-jar van Minecraft 26.3 downloaden bij Mojang ...\n"
              "[4/4] Lijsten van blokken en voorwerpen maken (dit duurt ongeveer een halve minuut) ...\n"
              "      Vormen van mobs ophalen bij " + (fixture_root() / "geometry").string() + " ...\n"
              "      Vormen van mobs: 1 lagen omgezet, 0 blijven eenvoudig\n"
              "      Taal: Nederlands (" + (fixture_root() / "home" / ".minecraft" / "assets" / "objects").string() +
              "/04/04acd41c374f88cc966954d914d6171ebf44846c)\n"
              "\n"
              "Klaar. 35723 blok-toestanden: " + summary_rest(run.out) + "\n"
              "Start nu het spel met: scripts/run.sh play <serveradres> <naam>\n");
    expect_lists_as_expected(data);
    EXPECT_EQ(read_text(data / "client-jar.txt"), jar.string());
    // Index 19's object: 30 names a path out of the store, 26 a missing object, and
    // 5 is older by number although it sorts last as text.
    EXPECT_EQ(read_text(data / "lang.json"), read_text(fixture_root() / "expected" / "lang.json"));
    // The server jar is kept because a later setup can copy it instead of downloading it, while
    // the working folder must be gone.
    EXPECT_TRUE(fs::is_regular_file(data / "server-26.3.jar"));
    EXPECT_FALSE(fs::exists(data / "tmp"));
    EXPECT_TRUE(read_text(data / "entity-models.txt").starts_with("# zarn entity-models 2222222222222222222222222222222222222222\nm slime#main 64 32\n"));

    const std::vector<std::string>& curl = installed_run().curl;
    // The client jar and Java are already present, which leaves the version list, the version
    // description and the server jar.
    ASSERT_EQ(curl.size(), 3u);
    for (const std::string& args : curl) {
        // The first option limits the address itself to https and the second does the same for
        // redirects, so both have to be there.
        EXPECT_NE(args.find(R"("--proto", "=https", "--proto-redir", "=https")"), std::string::npos) << args;
        EXPECT_NE(args.find(R"("--max-time")"), std::string::npos) << args;
        EXPECT_NE(args.find(R"("--max-filesize")"), std::string::npos) << args;
    }
    // The log line is a JSON list, so matching from its opening bracket pins these as the first
    // arguments. The last run is the large download, the one that shows its progress.
    EXPECT_NE(curl[2].find(R"(["-fL", "--progress-bar")"), std::string::npos) << curl[2];

    // With everything in place check-data reports by exit code alone and prints nothing.
    const ProgramRun check = run_program(installed_run().env, {"check-data"});
    EXPECT_EQ(check.exit_code, 0);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, "");
}

TEST_F(SetupCommand, SecondRunCopiesTheKeptServerJarInsteadOfDownloadingIt) {
    start_from_the_installed_run();
    // The copied data folder does not bring the served tree along; that lives in this test's own
    // scratch folder.
    make_services(env_.scratch);
    const ProgramRun again = setup();
    ASSERT_EQ(again.exit_code, 0) << again.err;
    const std::vector<std::string> curl = curl_runs(env_.scratch);
    // Only the version list and the description are fetched. The installed run's curl log was not
    // copied either, so the count starts at zero.
    ASSERT_EQ(curl.size(), 2u);
    EXPECT_EQ(curl[1].find("server.jar"), std::string::npos) << curl[1];

    // A kept jar that is no longer the listed one is fetched again, not run.
    write_text(env_.data / "server-26.3.jar", "changed");
    // The fake curl's log grows over runs. Without this the second setup's three runs would be
    // counted on top of the first one's two.
    fs::remove(env_.scratch / "curl.log");
    ASSERT_EQ(setup().exit_code, 0);
    EXPECT_EQ(curl_runs(env_.scratch).size(), 3u);
    EXPECT_NE(read_text(env_.data / "server-26.3.jar"), "changed");
}

// No Java here and Mojang unreachable: the message says first that Java is missing,
// then which download failed and why, in Dutch; curl's own English line is no part of
// what the player sees.
TEST_F(SetupCommand, WithoutJavaOrServiceTheMissingJavaComesFirst) {
    without_installation();
    // make_services was not called, so the fake curl has nothing to serve and ends with code 22.
    const ProgramRun run = setup();
    ASSERT_NE(run.exit_code, 0) << run.out << run.err;
    const std::string told = run.out + run.err;
    const size_t java = told.find("Java 25 of nieuwer is nodig en staat niet op deze computer; ophalen bij Mojang lukte niet: "
                                  "downloaden van https://");
    ASSERT_NE(java, std::string::npos) << told;
    // The search starts at the Java message, so the curl code has to come after it and not just
    // somewhere in the output.
    EXPECT_NE(told.find("(curl-foutcode 22)", java), std::string::npos) << told;
    EXPECT_EQ(told.find("curl: ("), std::string::npos) << told;
}

TEST_F(SetupCommand, WithoutInstallationEverythingComesFromMojangChecked) {
    without_installation();
    make_services(env_.scratch);
    const ProgramRun run = setup();
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const fs::path runtime = env_.data / "runtime" / "java-runtime-epsilon";
    EXPECT_NE(run.out.find("      Minecraft 26.3 niet gevonden; die download ik zo bij Mojang.\n"), std::string::npos);
    EXPECT_NE(run.out.find("      Geen Java 25 gevonden; die haal ik bij Mojang (eenmalig).\n"
                           "      Java java-runtime-epsilon downloaden bij Mojang (41 bestanden, 0 MB) ...\n"
                           "99.8%\n100.0%\n"
                           "      Java 25: " + (runtime / "bin" / "java").string() + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("      En de client-jar (texturen en modellen) van Minecraft 26.3 ...\n"), std::string::npos);
    EXPECT_NE(run.out.find("      Taal: geen Nederlands gevonden; Engels uit de jar\n"), std::string::npos);
    expect_lists_as_expected(env_.data);
    EXPECT_EQ(read_text(env_.data / "client-jar.txt"), (env_.data / "client-26.3.jar").string());
    EXPECT_EQ(read_text(env_.data / "client-26.3.jar"), read_text(fixture_root() / "game.jar"));
    // The marker file holds the name of the component that was installed.
    EXPECT_EQ(read_text(runtime / ".zarn-compleet"), "java-runtime-epsilon");
    // Tests the owner's execute bit, which must follow the runtime's manifest: set for the java
    // program, not for a plain file such as release.
    auto runnable = [](const fs::path& path) {
        return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
    };
    EXPECT_TRUE(runnable(runtime / "bin" / "java"));
    EXPECT_FALSE(runnable(runtime / "release"));
    EXPECT_FALSE(fs::exists(runtime / "legal"));  // links are not made

    // Version list, description, runtime list, manifest, 40 + 1 runtime files, the
    // server jar and the client jar.
    const std::vector<std::string> curl = curl_runs(env_.scratch);
    ASSERT_EQ(curl.size(), 8u);
    // Runs 0 to 3 fetch the lists, so this is the first batch of runtime files. 41 files at 40 to
    // a run make two batches, and 4 + 2 + 2 jars gives the 8 above.
    EXPECT_NE(curl[4].find(R"("--retry", "3")"), std::string::npos) << curl[4];
    EXPECT_NE(curl[4].find(R"("--create-dirs")"), std::string::npos) << curl[4];

    // The downloaded client jar has the version in its file name, which check-data requires.
    EXPECT_EQ(check_data().exit_code, 0);
}

TEST_F(SetupCommand, TheVersionDescriptionChoosesTheRuntimeComponent) {
    without_installation();
    make_services(env_.scratch, "runtime-component");
    const ProgramRun run = setup();
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Java java-runtime-zeta downloaden"), std::string::npos) << run.out;
    // The folder keeps its name whichever component is chosen, so the marker's content is what
    // tells which runtime is in it.
    EXPECT_EQ(read_text(env_.data / "runtime" / "java-runtime-epsilon" / ".zarn-compleet"), "java-runtime-zeta");
}

TEST_F(SetupCommand, CheckDataNamesEachBrokenOrMissingFile) {
    start_from_the_installed_run();
    const std::string jar = read_text(env_.data / "client-jar.txt");
    // The same bytes as the good jar under a name without the version, so the name is the only
    // thing check-data can object to in that case.
    const fs::path renamed_jar = env_.scratch / "client.jar";
    fs::copy_file(jar, renamed_jar);
    struct Case {
        std::string breakage;
        std::function<void()> apply;
        std::string reason;
    };
    // Each case spoils one thing in a complete folder and gives the full reason expected. The case
    // with a blank after the version shows that the first line is compared exactly: it is neither
    // trimmed nor accepted by its beginning.
    const std::vector<Case> cases = {
        {"blocks.txt missing", [&] { fs::remove(env_.data / "blocks.txt"); }, "nog geen blokkenlijst"},
        {"blocks.txt of another version", [&] { write_text(env_.data / "blocks.txt", "tovi-blocks 1 26.2\n1\tstone\t\n"); },
         "blokkenlijst is van een andere versie (tovi-blocks 1 26.2)"},
        {"blocks.txt with a blank after the version", [&] { write_text(env_.data / "blocks.txt", "tovi-blocks 1 26.3 \n"); },
         "blokkenlijst is van een andere versie (tovi-blocks 1 26.3 )"},
        {"entities.txt missing", [&] { fs::remove(env_.data / "entities.txt"); }, "nog geen lijst van entity-soorten"},
        {"items.txt a folder", [&] {
             // The file has to go first, since a folder cannot be made where a file has that name.
             // A folder passes a mere test for existence, yet the expected reason is the one for a
             // missing list.
             fs::remove(env_.data / "items.txt");
             fs::create_directory(env_.data / "items.txt");
         },
         "nog geen lijst van voorwerpen"},
        {"client-jar.txt missing", [&] { fs::remove(env_.data / "client-jar.txt"); }, "client-jar.txt ontbreekt"},
        {"the jar gone", [&] { write_text(env_.data / "client-jar.txt", jar + ".weg"); },
         "de Minecraft-jar is weg: " + jar + ".weg"},
        {"a jar without the version in its name", [&] { write_text(env_.data / "client-jar.txt", renamed_jar.string()); },
         "de texturen zijn niet van Minecraft 26.3"},
        {"entity-models.txt missing", [&] { fs::remove(env_.data / "entity-models.txt"); },
         "nog geen vormen van mobs (entity-models.txt)"},
        {"entity-models.txt of another commit",
         [&] { write_text(env_.data / "entity-models.txt", "# zarn entity-models 3333333333333333333333333333333333333333\n"); },
         "entity-models.txt is van een andere versie"},
    };
    // The untouched copy from which each case starts, kept outside the data folder so that the
    // breakages do not add up.
    const fs::path good = env_.scratch / "good";
    fs::copy(env_.data, good, fs::copy_options::recursive);
    for (const Case& c : cases) {
        // Emptied first, because fs::copy without an overwrite option fails on files that already
        // exist and would leave a folder made by an earlier case in place.
        fs::remove_all(env_.data);
        fs::copy(good, env_.data, fs::copy_options::recursive);
        c.apply();
        const ProgramRun check = check_data();
        EXPECT_EQ(check.exit_code, 1) << c.breakage;
        // The reason goes to standard output, and comparing the whole text also shows that one
        // broken file gives one line.
        EXPECT_EQ(check.out, "Spelbestanden moeten (opnieuw) worden opgehaald: " + c.reason + "\n") << c.breakage;
    }
}

// Each ends the run with its message and exit code 1, and leaves no part file, no
// runtime folder and no data file behind.
TEST_F(SetupCommand, BadInputEndsTheRunWithNothingHalfWritten) {
    struct Case {
        std::string name;
        // Passed to make_services; empty means that the services answer normally.
        std::string mutation;
        // False gives the case an empty home and a PATH with only curl, so that Java and the
        // client jar must be downloaded too.
        bool installed;
        std::vector<std::string> args;
        // Extra variables for the program, used to make the fake java misbehave.
        std::map<std::string, std::string> extra;
        std::string message;  // the start of the text after "Setup is niet gelukt: "
        // Set where fetching the runtime itself goes wrong, to check that no runtime folder
        // remains. Cases that leave it out skip that check.
        bool runtime_download_fails = false;
    };
    const fs::path folder_arg = fixture_root() / "home" / ".minecraft";
    // Without a Java of its own the missing Java is said first, then why none came.
    const std::string java_missing = "Java 25 of nieuwer is nodig en staat niet op deze computer; ophalen bij Mojang lukte niet: ";
    // The messages are compared by their beginning only, so a case can stop where details follow,
    // as after the opening bracket in the curl case.
    const std::vector<Case> cases = {
        {"a jar argument that is a folder", "", true, {folder_arg.string()}, {}, folder_arg.string() + " bestaat niet"},
        {"a version list without 26.3", "no-version", true, {}, {},
         "Minecraft 26.3 staat niet in de versielijst van Mojang"},
        {"a download address outside the prefixes", "outside-prefix", true, {}, {},
         "onverwacht download-adres: https://evil.example/server.jar"},
        {"a runtime file name with ..", "dotdot-runtime", false, {}, {},
         java_missing + "vreemde bestandsnaam in de Java-lijst: bin/../../x", true},
        {"a server jar whose sha1 differs", "server-sha1", true, {}, {},
         "https://piston-data.mojang.com/v1/objects/"},
        {"a client jar whose size differs", "client-size", false, {}, {}, "https://piston-data.mojang.com/v1/objects/"},
        {"a runtime file whose sha1 differs", "runtime-file-sha1", false, {}, {},
         java_missing + (env_.data / "runtime" / "java-runtime-epsilon" / "lib" / "f00").string() +
             " is niet goed binnengekomen; probeer het opnieuw", true},
        {"a generator that writes no report", "", true, {}, {{"FAKE_JAVA_MODE", "no-report"}},
         "de data-generator heeft geen blokkenlijst gemaakt. Laatste regels:\n[Worker-Main] INFO regel 7\n"},
        {"a generator that exits non-zero", "", true, {}, {{"FAKE_JAVA_MODE", "fail"}},
         "de data-generator is mislukt (code 3). Laatste regels:\n[Worker-Main] INFO regel 6\n"},
        {"no curl on PATH", "", true, {}, {}, java_missing + "kon curl niet starten ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // env_ and the scratch folder are shared by all cases. Data, home and services are
        // therefore made anew, and home and PATH are set back before without_installation() may
        // replace them.
        fs::remove_all(env_.data);
        fs::remove_all(env_.scratch / "home");
        make_services(env_.scratch, c.mutation);
        env_.home = fixture_root() / "home";
        env_.path = fixture_root() / "bin-java";
        if (!c.installed) without_installation();
        // This replaces the whole PATH, so Java disappears along with curl. That is why the case
        // expects the missing Java first, although its user has the game installed.
        if (c.name == "no curl on PATH") env_.path = fixture_root() / "bin-empty";
        env_.extra = c.extra;
        const ProgramRun run = setup(c.args);
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_TRUE(run.err.starts_with("\nSetup is niet gelukt: " + c.message)) << run.err;
        // A download that was cut short would show up here as a file ending in ".part".
        EXPECT_EQ(part_files(env_.data), std::vector<std::string>{});
        if (c.runtime_download_fails) {
            EXPECT_FALSE(fs::exists(env_.data / "runtime" / "java-runtime-epsilon"));
        }
        for (const char* name : kData) EXPECT_FALSE(fs::exists(env_.data / name)) << name;
        // The mobs' shapes need none of what failed.
        EXPECT_TRUE(fs::exists(env_.data / "entity-models.txt"));
    }
}

TEST_F(SetupCommand, ReportsLeftByAnEarlierRunNeverPassForThisRunsOnes) {
    make_services(env_.scratch);
    // A report from "an earlier run", placed where the generator would write its own. If setup did
    // not clear it, this run, whose generator writes nothing, would find a block list and go on.
    write_text(env_.data / "tmp" / "generated" / "reports" / "blocks.json", R"({"minecraft:stone":{"states":[{"id":1}]}})");
    env_.extra = {{"FAKE_JAVA_MODE", "no-report"}};
    const ProgramRun run = setup();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("de data-generator heeft geen blokkenlijst gemaakt"), std::string::npos) << run.err;
    // The stale report must not have been turned into a block list either.
    EXPECT_FALSE(fs::exists(env_.data / "blocks.txt"));
}

TEST_F(SetupCommand, ARelativeJarArgumentIsStoredAbsolute) {
    make_services(env_.scratch);
    // The version is in the new name because check-data looks for it there.
    fs::copy_file(fixture_root() / "game.jar", env_.scratch / "mijn-26.3.jar");
    // run_program starts the program in the scratch folder, so the bare name refers to the copy
    // made above. The path is stored absolute because a later run may start from another folder.
    const ProgramRun run = setup({"mijn-26.3.jar"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_text(env_.data / "client-jar.txt"), (env_.scratch / "mijn-26.3.jar").string());
}

}  // namespace
