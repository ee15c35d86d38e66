// The real login and configuration stages, joined for the session routine.
#pragma once

#include "net/session.h"

SessionStages session_default_stages(std::chrono::milliseconds setup_deadline = kSessionSetupDeadline);
