#include "net/session_events.h"

SessionEvent::SessionEvent(const SessionEvent& other) = default;
SessionEvent::SessionEvent(SessionEvent&& other) noexcept = default;
SessionEvent& SessionEvent::operator=(const SessionEvent& other) = default;
SessionEvent& SessionEvent::operator=(SessionEvent&& other) noexcept = default;
SessionEvent::~SessionEvent() = default;
