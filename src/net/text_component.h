// Text components: the servers' styled texts (chat, titles, kick reasons, item
// names, the status description), held as a JsonValue whether they came as JSON or
// as network NBT, and flattened once when the packet is decoded. The legacy form
// writes colours and styles inline as section-sign (U+00A7) codes for the text
// renderer and the text-only client; the plain form keeps only the words.
//
// Translation keys resolve through the Minecraft language table (lang.h) and then a
// small Dutch table of chat formats and kick reasons, so the text-only client, which
// never loads the language table, still prints readable messages. Flattening never
// fails: values of an unexpected type contribute nothing or inherit, and anything
// deeper than 32 levels is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "foundation/json.h"
#include "foundation/packet_reader.h"

// Deepest level still flattened; the top-level component is level 0.
inline constexpr int kTextComponentMaxDepth = 32;

// The style of one run of text. `colour` holds the whole code: a section sign and a
// hex digit, or a section sign, '#' and six lowercase hex digits.
struct TextStyle {
    std::optional<std::string> colour;
    bool bold = false;
    bool italic = false;
    bool underlined = false;
    bool strikethrough = false;
    bool obfuscated = false;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

enum class ScoreNumberFormatKind { Blank, Styled, Fixed };

// How a scoreboard shows a score: not at all, in a style (the NBT compound as read),
// or as a fixed text already in legacy form.
struct ScoreNumberFormat {
    ScoreNumberFormatKind kind = ScoreNumberFormatKind::Blank;
    JsonValue style;         // Styled only
    std::string fixed_text;  // Fixed only
    friend bool operator==(const ScoreNumberFormat&, const ScoreNumberFormat&) = default;
};

std::string text_component_to_legacy(const JsonValue& component);
// Codes the server wrote into its own texts are removed here as well.
std::string text_component_to_plain(const JsonValue& component);

Result<ScoreNumberFormat> packet_read_number_format(PacketReader& reader);

// The steps of the walks, for callers that need a part of them.

// Appends the component to `out` under the parent style; `emitted` is the style the
// codes already in `out` stand for, and is updated.
void text_component_walk(const JsonValue& component, const TextStyle& parent, std::string& out,
                         TextStyle& emitted, int depth);
// The component's own style: its keys over the parent's (a copy of the parent for
// anything but an Object).
TextStyle text_style_codes(const JsonValue& component, const TextStyle& parent);
// Appends one run; codes are written only when the style differs from `emitted`,
// always starting with a reset, and an empty run writes nothing at all.
void text_emit_run(std::string_view text, const TextStyle& style, std::string& out,
                   TextStyle& emitted);
// The language table's text, else the built-in Dutch text, else the fallback, else
// the key with the arguments in parentheses, else the key.
std::string translate_builtin(std::string_view key, std::span<const std::string> args,
                              std::optional<std::string_view> fallback);
// Fills a language-table template: %s and %d in turn, %N$s by position, %% as '%';
// anything else stays as written.
std::string format_translation(std::string_view pattern, std::span<const std::string> args);
std::string text_component_plain_walk(const JsonValue& component, int depth);

// A network NBT text component from a packet, flattened to the legacy form at once.
Result<std::string> read_legacy_text(PacketReader& reader);
