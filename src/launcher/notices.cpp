#include "launcher/state.h"

namespace {

// The page shows the newest messages; older ones have been seen or no longer matter.
constexpr size_t kNoticesKept = 20;

}  // namespace

void launcher_notice_owned(LauncherState& state, std::string_view kind, std::string text) {
    state.notices.push_back(Notice{std::string(kind), ++state.notice_seq, std::move(text)});
    if (state.notices.size() > kNoticesKept)
        state.notices.erase(state.notices.begin(), state.notices.end() - static_cast<std::ptrdiff_t>(kNoticesKept));
    launcher_state_changed(state);
}

void launcher_notice(LauncherState& state, std::string_view kind, std::string_view text) {
    launcher_notice_owned(state, kind, std::string(text));
}
