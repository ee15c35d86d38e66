/*
 * Starts real children, mostly small sh scripts, and checks what comes back through their pipes,
 * exit codes and errors. Most tests build options with shell or piped_shell and pass them to run,
 * which starts the child, feeds its input, collects its output and waits for the end. Tests about
 * a single step, such as a kill or a write to a closed pipe, hold the child themselves. PATH and
 * the current folder belong to the whole process, so the test that changes them puts guards in
 * place first.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/env.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// Arguments added after the script become $0, $1 and so on inside it. The streams keep their
// default modes.
ProcessOptions shell(const std::string& script) {
    ProcessOptions options;
    options.program = "sh";
    options.args = {"-c", script};
    return options;
}

ProcessOptions piped_shell(const std::string& script) {
    ProcessOptions options = shell(script);
    options.stdin_mode = options.stdout_mode = options.stderr_mode = StdioMode::Pipe;
    return options;
}

// Failures are recorded with EXPECT, since ASSERT needs a function that returns void. After a
// failed start the caller gets an empty output and goes on to its own checks.
ProcessOutput run(const ProcessOptions& options, std::string_view input = {}, const CommunicateLimits& limits = {}) {
    auto child = process_start(options);
    EXPECT_TRUE(child.ok()) << child.error().message;
    if (!child.ok()) return {};
    auto out = process_communicate(child.value(), input, limits);
    EXPECT_TRUE(out.ok()) << out.error().message;
    return out.ok() ? out.value() : ProcessOutput{};
}

// mkdtemp replaces the six X's in the buffer it is given, so the pattern has to be a writable
// string; afterwards it holds the real path.
fs::path make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "zarn-process-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// Puts PATH back as it was, also on a failed assertion.
class PathGuard {
public:
    // No value means PATH was not set at all, and the destructor then unsets it instead of leaving
    // it empty.
    PathGuard() : old_(env_get("PATH")) {}
    ~PathGuard() {
        if (old_) (void)env_set("PATH", *old_);
        else (void)env_unset("PATH");
    }

private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(Process, LargeStreamsInAllThreeDirectionsDoNotDeadlock) {
    // The child echoes 4 MiB of input and writes as much to standard error before it
    // reads anything; any pipe read too late would fill up and stall both sides.
    std::string input;
    // Counted lines make a lost or swapped block visible, which a repeated character would hide.
    for (int i = 0; input.size() < (4u << 20); ++i) input += std::to_string(i) + "\n";
    auto out = run(piped_shell("head -c 4194304 /dev/zero | tr '\\0' e >&2; cat; exit 3"), input);
    EXPECT_EQ(out.exit_code, 3);
    EXPECT_EQ(out.end, CommunicateEnd::Exited);
    EXPECT_EQ(out.out, input);
    // Standard error past the limit is dropped and the child still runs to its exit, unlike
    // standard output, where passing the limit ends the run.
    EXPECT_EQ(out.err.size(), 64u * 1024);  // kept to its default limit
    EXPECT_EQ(out.err.find_first_not_of('e'), std::string::npos);
}

TEST(Process, ArgumentsArriveUnsplitAndEnvironmentAndFolderApply) {
    const fs::path dir = make_temp_dir();
    // "argv0" fills $0, which "$@" leaves out. printf repeats its format for each argument, so the
    // empty first one shows up as the leading bar in the expected text.
    ProcessOptions options = piped_shell("printf '%s|' \"$@\"; printf '%s|%s|' \"$ZARN_PROBE\" \"$(pwd)\"");
    options.args.push_back("argv0");
    for (const char* a : {"", "two words", "quote\"s", "new\nline", "$HOME", "*"}) options.args.push_back(a);
    options.env = {{"ZARN_PROBE", "a=b c"}};
    options.working_dir = dir.string();
    auto out = run(options);
    EXPECT_EQ(out.out, "|two words|quote\"s|new\nline|$HOME|*|a=b c|" + fs::canonical(dir).string() + "|");
    fs::remove_all(dir);
}

TEST(Process, StdinNullAndClosedInputSeeEndOfInput) {
    ProcessOptions options = shell("cat; echo done");
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    EXPECT_EQ(run(options).out, "done\n");
    // With piped input and nothing to send, the pipe must still be closed, or cat would wait
    // forever.
    EXPECT_EQ(run(piped_shell("cat; echo done")).out, "done\n");
}

TEST(Process, WritingToAChildThatStoppedReadingIsAnErrorNotASignal) {
    auto child = process_start(piped_shell("exec 0<&-; exit 0"));
    ASSERT_TRUE(child.ok());
    // Once the child has ended, no reader is left, so the write below fails for certain and not by
    // luck of timing.
    ASSERT_TRUE(process_wait(child.value()).ok());
    const std::string block(1 << 16, 'x');
    auto written = child->stdin_pipe.write_all(block);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "Broken pipe (os error 32)");

    // The same inside communicate: the lost input is not an error, the output counts.
    auto out = run(piped_shell("exec 0<&-; echo early"), std::string(1 << 20, 'y'));
    EXPECT_EQ(out.out, "early\n");
    EXPECT_EQ(out.exit_code, 0);
}

TEST(Process, KillTimeoutAndOutputLimitEndTheChild) {
    // exec puts sleep in the shell's place, so the kill hits sleep itself and no grandchild keeps
    // the pipes open.
    auto child = process_start(piped_shell("exec sleep 60"));
    ASSERT_TRUE(child.ok());
    auto running = process_try_wait(child.value());
    ASSERT_TRUE(running.ok());
    EXPECT_FALSE(running.value().has_value());
    ASSERT_TRUE(process_kill(child.value()).ok());
    auto code = process_wait(child.value());
    ASSERT_TRUE(code.ok());
    // An end by signal is reported the way shells do it, 128 plus the signal number: SIGKILL is 9,
    // giving 137.
    EXPECT_EQ(code.value(), 128 + 9);
    EXPECT_TRUE(process_kill(child.value()).ok());  // ended already: nothing to do

    CommunicateLimits limits;
    limits.timeout_millis = 200;
    auto slow = run(piped_shell("echo started; exec sleep 60"), {}, limits);
    EXPECT_EQ(slow.end, CommunicateEnd::TimedOut);
    EXPECT_EQ(slow.out, "started\n");

    limits = {};
    limits.max_stdout = 1000;
    auto flood = run(piped_shell("exec yes"), {}, limits);
    EXPECT_EQ(flood.end, CommunicateEnd::OutputTooLarge);
    // yes never stops by itself, so the limit has to end it; exactly the first 1000 bytes are
    // kept.
    EXPECT_EQ(flood.out.size(), 1000u);
}

TEST(Process, ProgramsComeOnlyFromAbsolutePathEntries) {
    const fs::path dir = make_temp_dir();
    const fs::path tool = dir / "zarn-probe-tool";
    std::ofstream(tool) << "#!/bin/sh\necho found\n";
    fs::permissions(tool, fs::perms::owner_all);
    std::ofstream(dir / "zarn-not-executable") << "#!/bin/sh\n";

    // Optionals let the guards be dropped before the end of the test, while an early return from a
    // failed assertion still runs their destructors.
    std::optional<PathGuard> path_guard(std::in_place);
    std::optional<CurrentDirGuard> in_dir(std::in_place, dir);
    // The tool lies in the current folder, so an entry taken as relative would find it. An empty
    // entry traditionally means that folder too, hence "" and ":".
    for (const char* path : {"", ".", ":", "./:", "zarn"}) {
        ASSERT_TRUE(env_set("PATH", path).ok());
        EXPECT_FALSE(find_program("zarn-probe-tool").has_value()) << path;
        auto started = process_start(shell("true"));  // "sh" is not found either
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().message, "No such file or directory (os error 2)");
    }
    // The relative entry is skipped, and the slash at the end of the absolute one does not show up
    // twice in the result.
    ASSERT_TRUE(env_set("PATH", "relative:" + dir.string() + "/").ok());
    EXPECT_EQ(find_program("zarn-probe-tool"), tool.string());
    EXPECT_FALSE(find_program("zarn-not-executable").has_value());
    // A path with a folder in it is taken as given.
    EXPECT_EQ(find_program("./zarn-probe-tool"), "./zarn-probe-tool");
    in_dir.reset();
    path_guard.reset();

    ProcessOptions options;
    options.program = tool.string();
    options.stdout_mode = StdioMode::Pipe;
    EXPECT_EQ(run(options).out, "found\n");
    fs::remove_all(dir);
}

TEST(Process, PipesMoveToReaderThreads) {
    // Two readers drain the streams of a child that fills both, as the server
    // console readers do; a single reader would stall on the other stream.
    auto child = process_start(piped_shell("yes out | head -n 50000; yes err | head -n 50000 >&2; echo last; echo last >&2"));
    ASSERT_TRUE(child.ok());
    child->stdin_pipe.close();
    // The pipe is taken by value, so each thread owns its end. A read of 0 bytes means the child's
    // side is closed.
    auto drain = [](Pipe pipe, std::string* text) {
        uint8_t buffer[512];
        for (;;) {
            auto n = pipe.read(buffer);
            if (!n.ok() || n.value() == 0) return;
            text->append(reinterpret_cast<char*>(buffer), n.value());
        }
    };
    std::string out, err;
    std::thread out_reader(drain, std::move(child->stdout_pipe), &out);
    std::thread err_reader(drain, std::move(child->stderr_pipe), &err);
    // Waiting before the joins works because both readers are draining meanwhile. The strings are
    // looked at only after the joins, when no thread writes to them.
    EXPECT_EQ(process_wait(child.value()).value(), 0);
    out_reader.join();
    err_reader.join();
    // "out\n" is 4 bytes and "last\n" 5, so 50000 * 4 + 5 = 200005 per stream, more than the 64
    // KiB a Linux pipe holds by default.
    EXPECT_EQ(out.size(), 50000u * 4 + 5);
    EXPECT_EQ(err.size(), 50000u * 4 + 5);
    EXPECT_TRUE(out.ends_with("out\nlast\n"));
    EXPECT_TRUE(err.ends_with("err\nlast\n"));
}
