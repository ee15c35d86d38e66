// What a fuzz target holds of its input: a check that fails aborts, which libFuzzer
// reports as a crash together with the input that broke it.
#pragma once

#include <cstdlib>

inline void agree(bool condition) {
    if (!condition) std::abort();
}
