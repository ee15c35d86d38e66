// How a test puts back a process-wide store it changed (the language, the game tables,
// the shared settings, the log target): each store's setter returns what it replaced,
// and the test hands that to a PutBack, which runs when the test ends, also on a
// failed assertion. Tests then pass in any order and any number to a process.
#pragma once

#include <utility>

template <class Step>
class PutBack {
public:
    explicit PutBack(Step step) : step_(std::move(step)) {}
    ~PutBack() { step_(); }
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;

private:
    Step step_;
};
