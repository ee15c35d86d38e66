// The play decoders against packets written by an encoder that is not ours: the npm
// minecraft-protocol server (26.1 layouts, the ones 777 shares). The script gives each
// body with the values it encoded; each decoder's result is flattened into a list in
// the script's order and the two lists are compared as JSON text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "net/play_decode.h"
#include "net/sound_events.h"
#include "support/test_paths.h"

namespace {
namespace play_world_npm_test {

// An absent text becomes null, so it stays different from an empty string in the comparison.
JsonValue optional_text(const std::optional<std::string>& text) {
    return text ? JsonValue(*text) : JsonValue(nullptr);
}

// Adds two values, id before count; the script's list has to use the same order.
void add_trade_item(JsonArray& out, const ItemStack& stack) {
    out.emplace_back(stack.item_id);
    out.emplace_back(stack.count);
}

// One case's decoded values, in the order the script lists them; a failure to decode
// comes back as its message so the comparison shows it.
Result<JsonArray> decode_case(const std::string& what, std::span<const uint8_t> body) {
    // The branches below only append to this list. A TRY that fails leaves the function with the
    // decoder's error, so a half-filled list is not returned.
    JsonArray out;
    PacketReader reader = packet_reader(body);
    auto block = [&](const BlockChange& c) {
        for (int32_t v : {c.x, c.y, c.z, c.state}) out.emplace_back(v);
    };
    // The order of the tests matters for names that fit two of them: one that begins with "block"
    // goes to the single-block decoder even if it ends in "section". "entity sound" does not begin
    // with "sound" and so reaches its own branch.
    if (what.starts_with("block")) {
        block(TRY(decode_block_update(body)));
    } else if (what.ends_with("section")) {
        for (const BlockChange& c : TRY(decode_section_blocks_update(body))) block(c);
    } else if (what == "time") {
        std::optional<WorldTime> time = decode_time_update(body);
        // The time decoder gives no error, only an empty optional, so a message is made here.
        if (!time) return invalid_data("geen tijd");
        out.emplace_back(time->time);
        out.emplace_back(time->rate);
    } else if (what.starts_with("sound")) {
        // std::get throws if the variant holds the other form, so the form asked for and the type
        // taken out must stay in step.
        SoundAtPosition s = std::get<SoundAtPosition>(TRY(decode_sound(reader, SoundForm::AtPosition)));
        for (JsonValue v : {JsonValue(s.name), JsonValue(s.x), JsonValue(s.y), JsonValue(s.z), JsonValue(s.volume),
                            JsonValue(s.pitch), JsonValue(s.category)})
            out.push_back(v);
    } else if (what == "entity sound") {
        SoundAtEntity s = std::get<SoundAtEntity>(TRY(decode_sound(reader, SoundForm::AtEntity)));
        for (JsonValue v : {JsonValue(s.name), JsonValue(s.entity_id), JsonValue(s.volume), JsonValue(s.pitch),
                            JsonValue(s.category)})
            out.push_back(v);
    } else if (what.starts_with("explosion")) {
        ExplosionData e = TRY(decode_explosion(reader));
        // The radius is widened to double to fit one list with the coordinates.
        for (double v : {e.x, e.y, e.z, static_cast<double>(e.radius)}) out.emplace_back(v);
        // Goes over the three axes through member pointers. Without knockback it adds three nulls,
        // so the values behind them keep their places.
        for (double Knockback::*axis : {&Knockback::x, &Knockback::y, &Knockback::z})
            out.push_back(e.knockback ? JsonValue((*e.knockback).*axis) : JsonValue(nullptr));
        out.push_back(e.particle ? JsonValue(e.particle->name) : JsonValue(nullptr));
        // Only block options carry a state. No particle and a particle of another kind both end as
        // null here; the name added above tells them apart.
        const auto* state = e.particle ? std::get_if<ParticleOptions::Block>(&e.particle->options.value) : nullptr;
        out.push_back(state ? JsonValue(state->state) : JsonValue(nullptr));
        out.push_back(optional_text(e.sound));
    } else if (what == "attributes") {
        // The session reads this field before it calls the decoder, so it has to be consumed here
        // or the decoder would start on the wrong byte.
        TRY(packet_read_varint(reader));  // entity id, read by the session
        for (const AttributeValueEntry& a : TRY(decode_attributes(reader))) {
            out.emplace_back(a.id);
            out.emplace_back(a.value);
        }
    } else if (what == "trades") {
        TRY(packet_read_varint(reader));  // window id, read by the session
        for (const MerchantOffer& o : TRY(decode_merchant_offers(reader))) {
            add_trade_item(out, o.cost);
            out.emplace_back(o.cost.damage);
            out.push_back(optional_text(o.cost.display_name));
            out.emplace_back(o.result.item_id);
            out.emplace_back(o.result.count);
            out.push_back(optional_text(o.result.display_name));
            out.emplace_back(o.second_cost.has_value());
            if (o.second_cost) {
                add_trade_item(out, *o.second_cost);
                out.push_back(optional_text(o.second_cost->display_name));
            } else {
                // Three nulls stand for the id, count and name of the missing second cost, so each
                // offer fills 18 places whether it has one or not.
                out.insert(out.end(), 3, JsonValue(nullptr));
            }
            out.emplace_back(o.out_of_stock);
            for (int32_t v : {o.uses, o.max_uses, o.experience, o.special_price}) out.emplace_back(v);
            out.emplace_back(o.price_multiplier);
            out.emplace_back(o.demand);
        }
    } else if (what == "tags") {
        // A name is followed directly by its ids, in the map's iteration order, so the script must
        // list the tags in that order.
        for (const auto& [name, ids] : TRY(decode_update_tags(reader))) {
            out.emplace_back(name);
            for (int32_t id : ids) out.emplace_back(id);
        }
    } else if (what.starts_with("chat")) {
        out.emplace_back(TRY(decode_player_chat(body)));
    } else {
        // A case name without a branch fails the test instead of passing unchecked.
        return invalid_data("onbekend geval " + what);
    }
    return out;
}

// The script names sounds by id; their 777 names come from our own list.
JsonArray resolve_sound_ids(const JsonArray& expect) {
    JsonArray out;
    for (const JsonValue& v : expect) {
        // Only an object with a sound_id key is replaced; other values pass through unchanged. An
        // id that is no number becomes -1, and an id without a name becomes "?", which then shows
        // in the comparison.
        const JsonValue* id = v.as_object() ? json_get(v, "sound_id") : nullptr;
        out.push_back(id ? JsonValue(sound_event_name(static_cast<int32_t>(id->number_or(-1))).value_or("?"))
                         : v);
    }
    return out;
}

TEST(PlayWorldNpm, DecodesWhatMinecraftProtocolEncodes) {
    ZARN_SKIP_ON_WINDOWS("starts node");
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    // The redirect joins the script's error output to its normal output, so the script must print
    // nothing but JSON for this to parse.
    const Result<JsonValue> cases = reference_json("node " + test_source_path("/tests/tools/play_world_npm.js") + " 2>&1");
    ASSERT_TRUE(cases.ok()) << cases.error().message;
    const JsonArray* list = cases->as_array();
    ASSERT_NE(list, nullptr);
    // Guards against a script that returns few or no cases: the loop would then check little and
    // the test would still pass.
    EXPECT_GE(list->size(), 18u);
    for (const JsonValue& c : *list) {
        const std::string what(c["what"].string_or(""));
        const std::vector<uint8_t> body = bytes_from_hex(c["hex"].string_or(""));
        const JsonArray* expect = c["expect"].as_array();
        ASSERT_NE(expect, nullptr) << what;
        Result<JsonArray> got_values = decode_case(what, body);
        // Ends the whole test at the first body that does not decode, whereas a difference in
        // values below lets the other cases run.
        ASSERT_TRUE(got_values) << what << ": " << got_values.error().message;
        // Both sides go through the same JSON writer, so number formatting cannot differ, but the
        // order and the kind of each value do count.
        EXPECT_EQ(json_to_string(JsonValue(got_values.value())), json_to_string(JsonValue(resolve_sound_ids(*expect))))
            << what;
    }
}

}  // namespace play_world_npm_test
}  // namespace
