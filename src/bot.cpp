/*
 * Turns session events into Dutch text lines and hands them to an output function. BotHandler
 * passes an event to bot_event_text, where std::visit picks the EventText overload for its kind;
 * an empty string means that nothing is printed. The chunk counter is passed down by reference,
 * because the throttling of chunk lines has to be remembered from one event to the next. Server
 * strings are filtered or quoted while the line is built, so the output function receives finished
 * text.
 */
#include "bot.h"

#include <cstdio>
#include <utility>

#include "font.h"
#include "platform/console.h"
#include "session_stages.h"
#include "terminal_text.h"

namespace {

std::string fixed(double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign and the two decimals at most
    // that the callers ask for, it still fits.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

const char* game_mode_name(uint8_t mode) {
    switch (mode) {
        case 0: return "survival";
        case 1: return "creative";
        case 2: return "adventure";
        case 3: return "spectator";
        default: return "onbekend";
    }
}

// A text in the quoted debug form: quotes and backslashes escaped, controls spelled out.
std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8_char_length(text, at);
        unsigned char lead = static_cast<unsigned char>(text[at]);
        if (length == 1 && lead < 0x80) {
            switch (lead) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case 0: out += "\\0"; break;
                default:
                    if (lead < 0x20 || lead == 0x7F) {
                        char buffer[16];
                        std::snprintf(buffer, sizeof buffer, "\\u{%x}", lead);
                        out += buffer;
                    } else {
                        out.push_back(static_cast<char>(lead));
                    }
            }
        } else if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            char buffer[16];  // C1 controls
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned char>(text[at + 1]));
            out += buffer;
        } else {
            out.append(text.substr(at, length));
        }
        // The length is at least 1 even for a broken piece, so the loop moves forward on any
        // input.
        at += length;
    }
    out += "\"";
    return out;
}

std::string debug_position(const BlockPosition& p) {
    return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
}

// Wraps the lines of one event: server text goes through the terminal filter.
std::string safe(std::string text) { return terminal_safe_text(text); }

// The visitor for std::visit. An overload written for a kind wins over the template at the end,
// which takes whatever has no line of its own.
struct EventText {
    // A reference, so the const call operators can write through it and the count outlives this
    // visitor, which exists for one event only.
    uint32_t& last_chunks_printed;

    std::string operator()(const SessionEvent::LoggedIn& e) const { return "Ingelogd als " + safe(e.name) + "\n"; }
    std::string operator()(const SessionEvent::ConfigurationDone& e) const {
        return "Configuratie klaar (" + std::to_string(e.registry_packets) + " registers ontvangen)\n";
    }
    std::string operator()(const SessionEvent::JoinedWorld& e) const {
        // The placeholder covers both an event that was not decoded and a decoded one without a
        // dimension. The order of the test matters: the dimension is dereferenced only after both
        // checks passed.
        std::string dimension = e.decoded && e.dimension ? safe(*e.dimension) : "onbekende dimensie";
        std::string mode = e.decoded ? game_mode_name(e.game_mode) : "onbekende spelmodus";
        return "In de wereld: " + dimension + ", " + mode + "\n";
    }
    std::string operator()(const SessionEvent::PlayerPosition& e) const {
        return "Positie: " + fixed(e.x, 1) + " / " + fixed(e.y, 1) + " / " + fixed(e.z, 1) + "\n";
    }
    std::string operator()(const SessionEvent::BlockEvent& e) const {
        return "Blokgebeurtenis op " + debug_position(e.position) + ": actie " + std::to_string(e.action) +
               " waarde " + std::to_string(e.parameter) + " (blok " + std::to_string(e.block_type) + ")\n";
    }
    std::string operator()(const SessionEvent::BlockEntityData& e) const {
        std::string json;
        json_write(e.data, json);
        // The filter runs over the assembled line, so strings inside the JSON are covered too. The
        // line feed at the end survives, because the filter keeps it.
        return safe("Block entity " + std::to_string(e.kind) + " op " + debug_position(e.position) + ": " + json + "\n");
    }
    std::string operator()(const SessionEvent::RainLevel& e) const { return "Regen: " + fixed(e.level, 2) + "\n"; }
    std::string operator()(const SessionEvent::ThunderLevel& e) const { return "Onweer: " + fixed(e.level, 2) + "\n"; }
    std::string operator()(const SessionEvent::ChunkBatchDone& e) const {
        uint32_t n = e.chunk_packets;
        // Prints the first count at once and then waits for at least 100 more: after 30, a count
        // of 129 stays silent and 130 is printed. Silent events leave the stored count alone, so
        // the distance is measured from the last printed line.
        if (last_chunks_printed != 0 && n < last_chunks_printed + 100u) return {};
        last_chunks_printed = n;
        return "Chunks ontvangen: " + std::to_string(n) + "\n";
    }
    std::string operator()(const SessionEvent::Health& e) const {
        return "Levens: " + fixed(e.health, 0) + " / 20, eten: " + std::to_string(e.food) + " / 20\n";
    }
    std::string operator()(const SessionEvent::OpenContainer& e) const {
        return "Venster " + std::to_string(e.window_id) + " geopend (soort " + std::to_string(e.kind) +
               "): " + safe(e.title) + "\n";
    }
    std::string operator()(const SessionEvent::RecipeBookSettings& e) const {
        std::string out = "Receptenboek: [";
        // The flags lie in pairs, one pair for each book: book 2 reads flags 4 and 5. The array
        // must therefore hold at least 8.
        for (int book = 0; book < 4; ++book) {
            if (book) out += ", ";
            out += std::string("(") + (e.flags[book * 2] ? "true" : "false") + ", " +
                   (e.flags[book * 2 + 1] ? "true" : "false") + ")";
        }
        return out + "]\n";
    }
    std::string operator()(const SessionEvent::MerchantOffers& e) const {
        return "Handelaar niveau " + std::to_string(e.level) + ": " + std::to_string(e.offers.size()) + " ruilen\n";
    }
    // The filter runs last, on what is left after the formatting codes are stripped, so nothing is
    // changed after the check.
    std::string operator()(const SessionEvent::ActionBar& e) const { return "[titel] " + safe(strip_formatting_codes(e.text)) + "\n"; }
    std::string operator()(const SessionEvent::Title& e) const { return "[titel] " + safe(strip_formatting_codes(e.text)) + "\n"; }
    std::string operator()(const SessionEvent::TabList& e) const {
        // Quoting writes a line feed as \n, so a header of several lines still takes one line of
        // output.
        return "Spelerslijst: " + debug_quoted(e.header) + " / " + debug_quoted(e.footer) + "\n";
    }
    std::string operator()(const SessionEvent::EntitySound& e) const {
        return "Geluid: " + safe(e.sound.name) + " bij entity " + std::to_string(e.sound.entity_id) + "\n";
    }
    std::string operator()(const SessionEvent::DamageTypes& e) const {
        return std::to_string(e.effects.size()) + " schadesoorten\n";
    }
    std::string operator()(const SessionEvent::DamageEvent& e) const {
        return "Schade aan " + std::to_string(e.entity_id) + " (soort " + std::to_string(e.damage_type) + ")\n";
    }
    std::string operator()(const SessionEvent::LevelEvent& e) const {
        return "Level event " + std::to_string(e.event_type) + " op " + debug_position(e.position) + " (" +
               std::to_string(e.data) + ")\n";
    }
    std::string operator()(const SessionEvent::Chat& e) const { return "[chat] " + safe(strip_formatting_codes(e.text)) + "\n"; }
    std::string operator()(const SessionEvent::Notice& e) const { return safe(e.text) + "\n"; }

    // Catches every kind without an overload above. A new event kind therefore compiles without a
    // change here and prints nothing.
    template <class Other>
    std::string operator()(const Other&) const { return {}; }
};

}  // namespace

// Asking for the text can change the counter: the same batch event with a count of 150 gives a
// line the first time and an empty string the second.
std::string bot_event_text(uint32_t& last_chunks_printed, const SessionEvent& event) {
    return std::visit(EventText{last_chunks_printed}, event.value);
}

void bot_print_event(uint32_t& last_chunks_printed, SessionEvent event) {
    std::string text = bot_event_text(last_chunks_printed, event);
    if (!text.empty()) console_write(ConsoleStream::Out, text);
}

void bot_console_start(const SessionHandles&) { console_write(ConsoleStream::Out, kBotConsoleHint); }

BotHandler::BotHandler(uint32_t& last_chunks_printed, BotOutput out)
    : last_chunks_printed_(last_chunks_printed), out_(std::move(out)) {
    // Fills in the console when no output was given, so the other methods can call out_ without a
    // test. The member is tested, not the parameter, which has already been moved from.
    if (!out_) out_ = [](std::string_view text) { console_write(ConsoleStream::Out, text); };
}

void BotHandler::on_event(SessionEvent event) {
    std::string text = bot_event_text(last_chunks_printed_, event);
    if (!text.empty()) out_(text);
}

// The console thread's senders are not here yet; the handles are kept so that
// whatever sends for the player later finds the connection's shared state.
void BotHandler::on_play_start(SessionHandles handles) {
    out_(kBotConsoleHint);
    handles_ = std::move(handles);
}

Result<std::string> bot_session_run_with(const std::string& host, uint16_t port, const std::string& name,
                                         uint32_t& last_chunks_printed, const SessionStages& stages) {
    // The handler is a local that stays alive until session_run returns; the session's result is
    // passed on unchanged.
    BotHandler handler(last_chunks_printed);
    return session_run(host, port, name, handler, stages);
}

// Fixes the stages to the default ones; bot_session_run_with takes them from its caller and does
// the rest.
Result<std::string> session_run_bot(const std::string& host, uint16_t port, const std::string& name,
                                    uint32_t& last_chunks_printed) {
    return bot_session_run_with(host, port, name, last_chunks_printed, session_default_stages());
}
