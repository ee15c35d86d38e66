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

// A frame-drawing benchmark without a reference: the frame it times draws something,
// and drawing it once more into the cleared list gives the very same vertices (the
// timed loop repeats the frame, so nothing may carry over from the one before).
// draw(list) clears the list and draws one frame.
template <class List, class Draw>
void bench_require_repeatable_draw(List& list, Draw draw, const std::string& what) {
    draw(list);
    const auto first = list.vertices;
    bench_require(!first.empty(), what + " draws something");
    draw(list);
    bench_require(list.vertices == first, what + " draws the same frame twice");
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
