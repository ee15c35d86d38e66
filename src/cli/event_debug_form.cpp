/*
 * Turns decoded particle options, scoreboard events and boss-bar events into one line of debug
 * text. The particle and event functions visit the variant in the value they get, and the
 * visitor's overload for the held alternative writes its name and fields in a fixed order. The two
 * event printers append to a string owned by the calling function, while the particle printer
 * returns a string from each overload. Texts, floats and JSON styles go through the shared leaf
 * writers, which keep quoting and float rules the same across these forms. Nothing is kept between
 * calls.
 */
#include "cli/event_debug_form.h"

#include <variant>

#include "cli/debug_form.h"

namespace {

// Narrower fields widen to int64_t here, so -1 stays -1 and one helper serves slots, modes and
// colours alike.
void append_int(std::string& out, int64_t value) { out += std::to_string(value); }

// An absent text prints as the bare word None, while a present one is quoted: the text None gives
// Some("None"), and an empty text gives Some("").
void append_optional_text(std::string& out, const std::optional<std::string>& text) {
    if (!text) {
        out += "None";
        return;
    }
    out += "Some(";
    debug_form_text(out, *text);
    out.push_back(')');
}

// The kind decides which field is read: style for Styled, fixed_text for Fixed, neither for Blank.
// A field that the kind does not use is left out even if it holds something.
void append_format(std::string& out, const ScoreNumberFormat& format) {
    switch (format.kind) {
        case ScoreNumberFormatKind::Blank:
            out += "Blank";
            return;
        case ScoreNumberFormatKind::Styled:
            out += "Styled(";
            debug_form_json(out, format.style);
            out.push_back(')');
            return;
        case ScoreNumberFormatKind::Fixed:
            out += "Fixed(";
            debug_form_text(out, format.fixed_text);
            out.push_back(')');
            return;
    }
}

// Wraps the result of append_format, so a blank format prints Some(Blank) and stays distinct from
// None, where no format was given.
void append_optional_format(std::string& out, const std::optional<ScoreNumberFormat>& format) {
    if (!format) {
        out += "None";
        return;
    }
    out += "Some(";
    append_format(out, *format);
    out.push_back(')');
}

// The doubled parentheses are Some around a tuple. Prefix "[A] ", an empty suffix and colour 12
// give Some(("[A] ", "", Some(12))); without a colour the last part is None, so the tuple keeps
// its three places.
void append_team_params(std::string& out, const std::optional<TeamParams>& params) {
    if (!params) {
        out += "None";
        return;
    }
    out += "Some((";
    debug_form_text(out, params->prefix);
    out += ", ";
    debug_form_text(out, params->suffix);
    out += ", ";
    if (params->color) {
        out += "Some(";
        append_int(out, *params->color);
        out.push_back(')');
    } else {
        out += "None";
    }
    out += "))";
}

// The separator goes before each text but the first, which avoids a trailing comma: no texts give
// [], two give ["a", "b"].
void append_text_list(std::string& out, const std::vector<std::string>& texts) {
    out.push_back('[');
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        debug_form_text(out, texts[i]);
    }
    out.push_back(']');
}

// The visitor for scoreboard events. std::visit needs an overload for every alternative, so a new
// one in the event's variant does not compile until it can be printed here. The string is held by
// reference and must outlive the printer.
struct ScoreboardPrinter {
    std::string& out;

    void operator()(const ScoreboardEvent::Objective& e) const {
        out += "Objective { name: ";
        debug_form_text(out, e.name);
        out += ", mode: ";
        append_int(out, e.mode);
        out += ", display: ";
        debug_form_text(out, e.display);
        out += ", format: ";
        append_optional_format(out, e.format);
        out += " }";
    }
    void operator()(const ScoreboardEvent::Display& e) const {
        out += "Display { slot: ";
        append_int(out, e.slot);
        out += ", name: ";
        debug_form_text(out, e.name);
        out += " }";
    }
    void operator()(const ScoreboardEvent::Score& e) const {
        out += "Score { owner: ";
        debug_form_text(out, e.owner);
        out += ", objective: ";
        debug_form_text(out, e.objective);
        out += ", value: ";
        append_int(out, e.value);
        out += ", display: ";
        append_optional_text(out, e.display);
        out += ", format: ";
        append_optional_format(out, e.format);
        out += " }";
    }
    // A missing objective prints as None, which keeps a reset without an objective apart from one
    // that names it, as in Some("kills").
    void operator()(const ScoreboardEvent::Reset& e) const {
        out += "Reset { owner: ";
        debug_form_text(out, e.owner);
        out += ", objective: ";
        append_optional_text(out, e.objective);
        out += " }";
    }
    void operator()(const ScoreboardEvent::Team& e) const {
        out += "Team { name: ";
        debug_form_text(out, e.name);
        out += ", mode: ";
        append_int(out, e.mode);
        out += ", params: ";
        append_team_params(out, e.params);
        out += ", players: ";
        append_text_list(out, e.players);
        out += " }";
    }
};

// Named fields print in braces, a lone value in parentheses, and Remove as the bare word, since
// nothing of it is read.
struct BossBarPrinter {
    std::string& out;

    void operator()(const BossBarEvent::Add& e) const {
        out += "Add { name: ";
        debug_form_text(out, e.name);
        out += ", progress: ";
        debug_form_f32(out, e.progress);
        out += ", color: ";
        append_int(out, e.color);
        out += ", overlay: ";
        append_int(out, e.overlay);
        out += ", flags: ";
        append_int(out, e.flags);
        out += " }";
    }
    void operator()(const BossBarEvent::Remove&) const { out += "Remove"; }
    void operator()(const BossBarEvent::Progress& e) const {
        out += "Progress(";
        debug_form_f32(out, e.progress);
        out.push_back(')');
    }
    void operator()(const BossBarEvent::Name& e) const {
        out += "Name(";
        debug_form_text(out, e.name);
        out.push_back(')');
    }
    void operator()(const BossBarEvent::Style& e) const {
        out += "Style { color: ";
        append_int(out, e.color);
        out += ", overlay: ";
        append_int(out, e.overlay);
        out += " }";
    }
    void operator()(const BossBarEvent::Flags& e) const {
        out += "Flags(";
        append_int(out, e.flags);
        out.push_back(')');
    }
};

}  // namespace

// The overloads all return std::string because std::visit requires one common return type.
std::string particle_options_debug_format(const ParticleOptions& options) {
    struct Printer {
        std::string operator()(const ParticleOptions::None&) const { return "None"; }
        std::string operator()(const ParticleOptions::Block& block) const {
            return "Block(" + std::to_string(block.state) + ")";
        }
        std::string operator()(const ParticleOptions::Dust& dust) const {
            // The scale goes through debug_form_f32, as std::to_string would print 1 as 1.000000
            // instead of 1.0.
            std::string out = "Dust { color: " + std::to_string(dust.color) + ", scale: ";
            debug_form_f32(out, dust.scale);
            return out + " }";
        }
        std::string operator()(const ParticleOptions::Color& color) const {
            return "Color(" + std::to_string(color.color) + ")";
        }
        std::string operator()(const ParticleOptions::Item& item) const {
            return "Item(" + std::to_string(item.item_id) + ")";
        }
    };
    return std::visit(Printer{}, options.value);
}

std::string scoreboard_event_debug_format(const ScoreboardEvent& event) {
    std::string out;
    std::visit(ScoreboardPrinter{out}, event.value);
    return out;
}

std::string boss_bar_event_debug_format(const BossBarEvent& event) {
    std::string out;
    std::visit(BossBarPrinter{out}, event.value);
    return out;
}

// Gives a number format on its own, without the Some(...) that wraps it inside an event.
std::string score_number_format_debug_format(const ScoreNumberFormat& format) {
    std::string out;
    append_format(out, format);
    return out;
}
