// A side-by-side benchmark first makes sure that ours and the reference give the same
// result on the inputs they are timed on: a speed beside a wrong answer means nothing.
// The check runs once, before any timing, and a difference ends the program with a
// non-zero status, so a script running every benchmark cannot read past it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void bench_fail(const std::string& what) {
    std::fprintf(stderr, "not the same result as the reference: %s\n", what.c_str());
    std::exit(1);
}

inline void bench_require(bool same, const std::string& what) {
    if (!same) bench_fail(what);
}

// main() of a side-by-side benchmark: the flags, then the check, then the timings.
inline int bench_main(int argc, char** argv, void (*check_same)()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    check_same();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
