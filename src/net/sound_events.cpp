// The built-in list is one text, a name per line in protocol-id order, generated from
// the game's registry by scripts/gen_sound_events.py. It is split once, on first use,
// into views over that text; lookups after that are an index and a copy.
#include "net/sound_events.h"

#include <string_view>
#include <vector>

#include "base/text_lines.h"

namespace {

constexpr char kSoundEventNames[] =
#include "data/sound_event_names.inc"
    ;

// Every line, the last one too, ends in a line feed; the empty piece after the final
// one is no entry.
std::vector<std::string_view> sound_event_list_init() {
    std::vector<std::string_view> names;
    const std::string_view text(kSoundEventNames, sizeof kSoundEventNames - 1);
    for_each_text_line(text, [&](std::string_view name) { names.push_back(name); });
    return names;
}

// A function-local static is built exactly once even when threads race for it; the
// others wait, and afterwards reads need no lock.
const std::vector<std::string_view>& sound_event_list() {
    static const std::vector<std::string_view> names = sound_event_list_init();
    return names;
}

}  // namespace

std::optional<std::string> sound_event_name(int32_t id) {
    const auto& names = sound_event_list();
    if (id < 0 || static_cast<size_t>(id) >= names.size()) return std::nullopt;
    return std::string(names[static_cast<size_t>(id)]);
}
