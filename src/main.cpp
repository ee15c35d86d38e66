// The program's entry point for every role: the command-line dispatcher (cli.h) picks
// one from the words after the program name and its result is the exit code.
#include "cli/cli.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    std::vector<std::string> args = console_arguments(argc, argv);
    // Without arguments the launcher starts, which has no console to print on.
    if (!args.empty()) console_attach_parent();
    return run_command_line(args, process_cli_io(), program_cli_roles());
}
