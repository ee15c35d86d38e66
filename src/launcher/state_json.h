// The state document the launcher page draws itself from. The caller holds the lock.
#pragma once

#include "foundation/json.h"
#include "launcher/state.h"

JsonValue launcher_state_json(const LauncherState& state);
