// A handler that drops every event, for the fuzz targets that drive the session's
// readers: they look for crashes, not at what the session reports.
#pragma once

#include "net/session_events.h"

struct DiscardingHandler final : SessionHandler {
    void on_event(SessionEvent) override {}
    void on_play_start(SessionHandles) override {}
};
