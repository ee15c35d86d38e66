// The play loop's rows whose bodies belong to a feature decoder: item stacks,
// recipes, the scoreboard and boss bars, command trees, world changes, sounds,
// particles, trades, attributes and tags. The session's own small packets are read
// inline in session.cpp; these rows only wrap the decoders' results into events and
// apply each row's rule for a body that does not decode (skip it, end the session,
// or say so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"
#include "net/packet_ids.h"
#include "net/play_state.h"

inline constexpr const char* kCommandTreeNoticePrefix = "Commandolijst niet te lezen: ";
inline constexpr const char* kItemsNoticePrefix = "Niet alle voorwerpen te lezen: ";
inline constexpr const char* kRecipeBookDiagnosticPrefix = "receptenboek niet gelezen: ";
inline constexpr const char* kSoundDiagnosticPrefix = "geluid niet gelezen: ";
// How much of an unreadable sound body the ZARN_DEBUG line shows.
inline constexpr size_t kSoundDiagnosticBytes = 48;

// Handles the packet when its id is one of these rows: the value is false for any
// other id (nothing read, nothing reported). An error is one the row says ends the
// session.
Result<bool> play_handle_decoded_row(PlayState& state, int32_t id, std::span<const uint8_t> body,
                                     SessionHandler& handler);

// The ZARN_DEBUG line of a sound body that did not decode: the error text, then the
// first 48 bytes as [0a, ff, ...], then a line feed.
std::string sound_diagnostic_line(const Error& error, std::span<const uint8_t> body);
