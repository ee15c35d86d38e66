/*
 * Keeps the list of boss bars in step with incoming events and moves each bar's shown length
 * towards its real progress. Events set the progress, boss_bars_ease then closes the gap frame by
 * frame, and boss_bar_views hands out both values for drawing.
 */
#include "client/boss_bar_table.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace {

BossBarEntry* first_bar(BossBarTable& table, const Uuid& id) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const BossBarEntry& e) { return e.id == id; });
    return found == table.end() ? nullptr : &*found;
}

}  // namespace

float boss_bar_progress_clamped(float progress) {
    // NaN has to be caught first: it compares false with both bounds, so clamp would return it
    // unchanged.
    if (std::isnan(progress)) return 0;
    return std::clamp(progress, 0.0f, 1.0f);
}

void boss_bars_apply(BossBarTable& table, const Uuid& id, BossBarEvent event) {
    using E = BossBarEvent;
    std::visit(
        [&](auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, E::Add>) {
                // Adding a known id replaces its bar and puts it at the end of the list. Shown
                // starts equal to progress, so a new bar appears at its length without sliding.
                std::erase_if(table, [&](const BossBarEntry& bar) { return bar.id == id; });
                const float progress = boss_bar_progress_clamped(e.progress);
                table.push_back({id, std::move(e.name), progress, progress, e.color, e.overlay, e.flags});
            } else if constexpr (std::is_same_v<T, E::Remove>) {
                std::erase_if(table, [&](const BossBarEntry& bar) { return bar.id == id; });
            } else if (BossBarEntry* bar = first_bar(table, id)) {
                // Events for an id that is not in the table never get here and change nothing.
                if constexpr (std::is_same_v<T, E::Progress>) {
                    // Shown is left alone, so the bar glides to the new value through
                    // boss_bars_ease.
                    bar->progress = boss_bar_progress_clamped(e.progress);
                } else if constexpr (std::is_same_v<T, E::Name>) {
                    bar->name = std::move(e.name);
                } else if constexpr (std::is_same_v<T, E::Style>) {
                    bar->color = e.color;
                    bar->overlay = e.overlay;
                } else if constexpr (std::is_same_v<T, E::Flags>) {
                    bar->flags = e.flags;
                }
            }
        },
        event.value);
}

std::vector<BossBarView> boss_bar_views(const BossBarTable& table) {
    std::vector<BossBarView> views;
    views.reserve(table.size());
    for (const BossBarEntry& bar : table)
        views.push_back({bar.name, bar.progress, bar.shown, bar.color, bar.overlay, bar.flags});
    return views;
}

bool boss_bars_ease(BossBarTable& table, float frame_delta) {
    // The share of the gap closed this frame: a delta of 0.05 gives 0.5, so a bar shown at 0 with
    // progress 1 moves to 0.5 and then to 0.75. From 0.1 on the gap closes at once; zero, negative
    // and NaN deltas move nothing.
    const float step = frame_delta > 0 ? std::min(frame_delta / 0.1f, 1.0f) : 0.0f;
    if (step == 0) return false;
    bool moved = false;
    for (BossBarEntry& bar : table) {
        // A gap this small counts as arrived, so the result becomes false once the bars rest. The
        // negated test also skips a NaN gap.
        if (!(std::abs(bar.progress - bar.shown) > 0.0001f)) continue;
        bar.shown += (bar.progress - bar.shown) * step;
        moved = true;
    }
    return moved;
}
