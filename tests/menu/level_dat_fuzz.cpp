// level.dat summaries of any bytes: never a crash, never more than the output limit.
// The first byte picks the form: 0 takes the rest as the file; anything else wraps
// the rest in a stored gzip member, so the fuzzer reaches the NBT document itself.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "menu/level_dat.h"
#include "stored_gzip.h"

int level_dat_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    std::optional<WorldEntry> entry = data[0] == 0 ? level_dat_summary(rest, "/w", "x", false)
                                                   : level_dat_summary(stored_gzip(rest), "/w", "x", false);
    if (entry && (entry->folder != "x" || entry->name.empty())) std::abort();
    return 0;
}
