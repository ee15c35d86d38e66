// Every fuzz target lives in one libFuzzer program, so their shared headers compile a
// few times instead of once a target and the program links once. The build puts a
// link <name>_fuzz beside the program for each target, and the name the program was
// started under picks the target: build-san/json_fuzz runs json_fuzz's entry over its
// seeds exactly as a program of its own would.
//
// This file is compiled without coverage instrumentation, so the dispatch adds nothing
// to what the fuzzer counts: its coverage is the chosen target's alone. It keeps to the
// C library's string functions: an inline function of the standard library used here
// and in a target would be linked once, and might then be this file's uninstrumented
// copy, which the target's coverage would miss.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "world/section_pool.h"

// fuzz_targets.inc is written by the build: ZARN_FUZZ_TARGET(<name>) for each
// tests/<folder>/<name>.cpp, whose entry is <name>_one_input.
#define ZARN_FUZZ_TARGET(name) int name##_one_input(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef ZARN_FUZZ_TARGET

namespace {

struct FuzzTarget {
    const char* name;
    int (*one_input)(const uint8_t* data, size_t size);
};

constexpr FuzzTarget fuzz_targets[] = {
#define ZARN_FUZZ_TARGET(name) {#name, name##_one_input},
#include "fuzz_targets.inc"
#undef ZARN_FUZZ_TARGET
};

int (*chosen_one_input)(const uint8_t* data, size_t size) = nullptr;

const char* file_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

// libFuzzer calls this before it reads its flags, so an unknown name stops the program
// before it touches a corpus.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const char* started_as = file_name(*argc > 0 ? (*argv)[0] : "");
    for (const FuzzTarget& target : fuzz_targets) {
        if (std::strcmp(target.name, started_as) == 0) {
            chosen_one_input = target.one_input;
            std::fprintf(stderr, "INFO: fuzz target %s\n", target.name);
            return 0;
        }
    }
    std::fprintf(stderr, "'%s' is geen fuzzdoel; start dit programma onder de naam van een doel"
                         " (de link build-san/<doel>), een van:\n",
                 started_as);
    for (const FuzzTarget& target : fuzz_targets) std::fprintf(stderr, "  %s\n", target.name);
    std::exit(1);
}

// The pool of section arrays keeps the buffers of the sections an input made for the
// next one. libFuzzer takes an input that ends with more allocations than frees for a
// possible leak: it runs the input again and scans the whole heap, and after a thousand
// such inputs it stops looking for leaks at all. Given back after every input, the
// buffers leave the count even, and a real leak still shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int result = chosen_one_input(data, size);
    section_pool_release();
    return result;
}
