// Stands in for loading the whole block state table at the end of setup until that
// loader is part of the program: reads "blocks.txt" and "client-jar.txt" as the
// loader does and opens the client jar, so a run that leaves the files unusable
// still fails.
#pragma once

#include <filesystem>
#include <string>

#include "base/error.h"

// "{} blok-toestanden" with the number of data lines, or the loader's messages:
// "{} ontbreekt", "{} is leeg", "client-jar.txt ontbreekt", "kan {} niet openen: {}".
Result<std::string> block_table_probe(const std::filesystem::path& data_folder);
