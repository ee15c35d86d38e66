/*
 * Holds the single out-of-line definition of SessionEvent's move and destruction.
 */
#include "net/session_events.h"

SessionEvent::SessionEvent(SessionEvent&& other) noexcept = default;
SessionEvent::~SessionEvent() = default;
