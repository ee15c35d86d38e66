// How many logical processors the operating system reports, for the debug overlay's
// processor line.
#pragma once

#include <cstdint>

// The logical processors the OS has online; 0 when it cannot say.
uint32_t cpu_logical_count();
