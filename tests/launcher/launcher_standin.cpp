// Stands in for the program when the launcher starts it in tests. It records what it
// was given in "standin-record.txt" of its working folder and does what the test's
// "standin-plan.txt" there asks:
//   exit N        the exit code (0 when not given)
//   wait          wait until "standin-go" appears in the folder (at most five minutes)
//   log TEXT      one line for "tovi.log" ("\n" ends it; "log" alone adds an empty line)
//   out TEXT      one line to standard output; "err TEXT" to standard error
//   raw TEXT      TEXT to standard output as it stands, without a line end
// Lines of the plan end at "\n" only, so blanks and "\r" in TEXT are kept.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string record;
    for (int i = 1; i < argc; ++i) record += "arg " + std::string(argv[i]) + "\n";
    record += "cwd " + fs::current_path().generic_string() + "\n";
    for (const char* name : {"ZARN_DATA", "ZARN_ACCESS_TOKEN", "ZARN_PLAYER_UUID"}) {
        if (const char* value = std::getenv(name)) record += "env " + std::string(name) + "=" + value + "\n";
    }
    std::ifstream plan_file("standin-plan.txt", std::ios::binary);
    std::stringstream plan_text;
    plan_text << plan_file.rdbuf();
    int code = 0;
    bool wait = false;
    std::string log;
    std::string line;
    while (std::getline(plan_text, line)) {
        const std::string word = line.substr(0, line.find(' '));
        const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
        if (word == "exit") code = std::atoi(rest.c_str());
        else if (word == "wait") wait = true;
        else if (word == "log") log += rest + "\n";
        else if (word == "out") std::fprintf(stdout, "%s\n", rest.c_str());
        else if (word == "err") std::fprintf(stderr, "%s\n", rest.c_str());
        else if (word == "raw") std::fputs(rest.c_str(), stdout);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    {
        std::ofstream out("standin-record.txt.part", std::ios::binary);
        out << record;
    }
    std::error_code ec;
    fs::rename("standin-record.txt.part", "standin-record.txt", ec);
    if (!log.empty()) {
        std::ofstream out("tovi.log", std::ios::binary);
        out << log;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (wait && !fs::exists("standin-go") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return code;
}
