// The setup command: finds or downloads the client jar, a Java runtime and the
// server jar, runs the server's data generator, and writes the generated data files
// into the data folder. Prints four stage lines ("[n/4] ...") that the launcher
// reads, and indented detail lines.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "gamedata/progress.h"

// Loads the block state table from the data folder once, as the last test of a run;
// the table's one-line summary or the loader's message.
using BlockTableCheck = std::function<Result<std::string>(const std::filesystem::path& data_folder)>;

struct SetupContext {
    ProgressOut out;
    BlockTableCheck load_block_table;
};

// With a jar path that file is the client jar (stored by its absolute path) and no
// installation is searched.
Result<void> setup_run(const std::optional<std::string>& jar_path, const SetupContext& context);

// The last lines of a child's output, as a failed generator's message shows them:
// standard output then standard error, split at line feeds (a carriage return before
// one dropped), the last count lines joined by line feeds.
std::string last_output_lines(std::string_view out, std::string_view err, size_t count);
