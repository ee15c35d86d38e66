// Where the data preparation prints its progress lines: standard output for the
// commands (the launcher reads them there), a collecting function in tests.
#pragma once

#include <functional>
#include <string_view>

using ProgressOut = std::function<void(std::string_view)>;

// Writes straight to standard output, unbuffered, so the lines keep their place
// between the lines and progress bars that curl writes on the same console.
ProgressOut progress_to_stdout();
