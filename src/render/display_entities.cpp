/*
 * Turns the synced data of one display entity into item draws or text runs.
 * display_entities_render builds the matrix first, gives up if it is not finite, works out the
 * light once and then branches on the type name; whatever is neither an item nor a block display
 * is handled as text. Synced fields are read by index, and the same index means different things
 * per type: 23 is the item, the block state or the text. Results are appended to lists the context
 * points to, and a null list means that draw is dropped.
 */
#include "render/display_entities.h"

#include <algorithm>
#include <cmath>

#include "foundation/formatting_codes.h"
#include "render/mat4_ops.h"
#include "world/float_cast.h"

namespace {

// Packed with alpha in the top byte: 0x40 is 64 of 255, so black at about a quarter opacity.
constexpr int32_t kDefaultBackground = 0x40000000;

// A field holding another type counts as absent, so the caller gets the fallback in both cases.
Vec3 display_vector(const Entity& entity, uint8_t index, const Vec3& fallback) {
    const EntityDataValue* value = entity_data_get(entity, index);
    const auto* v = value ? std::get_if<EntityDataValue::Vector3>(&value->value) : nullptr;
    return v ? Vec3{v->x, v->y, v->z} : fallback;
}

// Stored x, y, z, w with w last; the fallback is therefore the identity rotation.
std::array<float, 4> display_quaternion(const Entity& entity, uint8_t index) {
    const EntityDataValue* value = entity_data_get(entity, index);
    const auto* q = value ? std::get_if<EntityDataValue::Quaternion>(&value->value) : nullptr;
    return q ? std::array<float, 4>{q->x, q->y, q->z, q->w} : std::array<float, 4>{0, 0, 0, 1};
}

// Keeps an absent field apart from a stored number, so each caller can choose its own default.
std::optional<int32_t> display_int(const Entity& entity, uint8_t index) {
    if (!entity_data_get(entity, index)) return std::nullopt;
    return entity_data_get_int(entity, index);
}

// Dividing by the squared length makes the result a pure rotation for a quaternion of any length:
// (0, 0, 1, 1) has k = 1 and turns x onto y, a quarter turn. The lower bound on the divisor makes
// an all-zero quaternion give the identity instead of dividing by zero. The elements are
// column-major.
Mat4 quaternion_matrix(const std::array<float, 4>& q) {
    const auto [x, y, z, w] = q;
    const float k = 2.0f / std::max(x * x + y * y + z * z + w * w, 1e-12f);
    return {1 - k * (y * y + z * z), k * (x * y + z * w), k * (x * z - y * w), 0,
            k * (x * y - z * w), 1 - k * (x * x + z * z), k * (y * z + x * w), 0,
            k * (x * z + y * w), k * (y * z - x * w), 1 - k * (x * x + y * y), 0,
            0, 0, 0, 1};
}

bool matrix_finite(const Mat4& m) {
    return std::all_of(m.begin(), m.end(), [](float v) { return std::isfinite(v); });
}

std::array<float, 3> display_light(const Entity& entity, const EntityRenderContext& context) {
    const std::optional<int32_t> override_value = display_int(entity, 16);
    if (override_value && *override_value != -1) {
        const int32_t v = *override_value;
        // Bits 4 to 7 pick the column and bits 20 to 23 the row of a 16 by 16 table: 0xF000F0
        // gives 15 + 16 * 15 = 255. The masks keep the index within 0 to 255 whatever the entity
        // sends.
        const size_t cell = size_t((v >> 4) & 15) + 16 * size_t((v >> 20) & 15);
        if (context.lightmap) return context.lightmap->cells[cell];
        return {1, 1, 1};
    }
    // Light is looked up at the block holding the entity's world position, not at the position
    // relative to the render origin.
    if (!context.light_at) return {1, 1, 1};
    return context.light_at(floor_to_i32_saturating(entity.pos.x), floor_to_i32_saturating(entity.pos.y),
                            floor_to_i32_saturating(entity.pos.z));
}

// Both values of a pair share the right-hand context, so nothing is mirrored for a left hand. 0, 6
// and unknown values get no display transform.
DisplayContext item_display_context(int32_t value) {
    switch (value) {
    case 1:
    case 2: return DisplayContext::ThirdPersonRightHand;
    case 3:
    case 4: return DisplayContext::FirstPersonRightHand;
    case 5: return DisplayContext::Head;
    case 7: return DisplayContext::Ground;
    case 8: return DisplayContext::Fixed;
    default: return kNoDisplayTransform;
    }
}

// The returned pointer refers into the entity's own data, so it must not outlive a change to that
// data.
const std::string* display_text(const Entity& entity) {
    const EntityDataValue* value = entity_data_get(entity, 23);
    if (!value) return nullptr;
    if (const auto* text = std::get_if<EntityDataValue::Text>(&value->value)) return &text->value;
    if (const auto* text = std::get_if<EntityDataValue::String>(&value->value)) return &text->value;
    return nullptr;
}

void text_display_render(const Entity& entity, const Mat4& m, const std::array<float, 3>& light,
                         const EntityRenderContext& context) {
    const std::string* text = display_text(entity);
    if (!text || !context.font || !context.text_runs) return;
    const int32_t line_width = std::max(display_int(entity, 24).value_or(kTextDisplayLineWidth), 1);
    const int32_t flags = display_int(entity, 27).value_or(0);
    // Flag bit 4 forces the default background even when the entity stores a colour of its own.
    const uint32_t background = uint32_t((flags & 4) ? kDefaultBackground : display_int(entity, 25).value_or(kDefaultBackground));
    // The low byte alone counts, so a stored -1 reads as 255, fully opaque.
    const float opacity = float(uint32_t(display_int(entity, 26).value_or(255)) & 255u) / 255.0f;

    const std::vector<TextDisplayLine> lines = text_display_layout(*context.font, *text, line_width);
    float widest = 0;
    for (const TextDisplayLine& line : lines) widest = std::max(widest, line.width);
    const float count = float(lines.size());
    Mat4 text_matrix = m;
    // One font pixel becomes 1/40 block, and y is negated because line positions grow downwards.
    mat4_then(text_matrix, mat4_scaling(0.025f, -0.025f, 0.025f));
    // This shift is in font pixels, since it acts before the scaling. It centres the widest line
    // and lifts the text above the entity's origin: with two lines, y positions 0 and 10 become
    // -19 and -9, which is 0.475 and 0.225 blocks up.
    mat4_then(text_matrix, mat4_translation(1.0f - widest / 2.0f, 1.0f - 10.0f * count, 0));

    const float alpha = float(background >> 24) / 255.0f;
    const Rgba backdrop{float((background >> 16) & 255) / 255.0f, float((background >> 8) & 255) / 255.0f,
                        float(background & 255) / 255.0f, alpha};
    for (size_t j = 0; j < lines.size(); ++j) {
        const float w = lines[j].width;
        WorldTextRun run;
        run.text = lines[j].text;
        run.transform = text_matrix;
        run.colour = {1, 1, 1, opacity};
        // The rectangle spans the whole text, so the first line alone draws it; repeating it per
        // line would blend a translucent backdrop over itself.
        run.background = j == 0 && (background >> 24) > 0;
        run.background_colour = backdrop;
        run.has_rect = true;
        run.rect = {-1, -1, widest, 10.0f * count - 1.0f};
        // Flag 8 aligns left and wins over flag 16, which aligns right; otherwise the line is
        // centred. With a widest line of 80 and this one 50, x is 0, 30 or 15.
        run.x = (flags & 8) ? 0.0f : (flags & 16) ? widest - w : widest / 2.0f - w / 2.0f;
        run.y = 10.0f * float(j);
        run.multiplier = light;
        run.see_through = (flags & 2) != 0;
        run.shadow = (flags & 1) != 0;
        context.text_runs->push_back(std::move(run));
    }
}

}  // namespace

// The outer loop takes paragraphs, the inner one words. Empty text still gives one empty line, and
// a line feed at the end adds an empty last line, so the result always holds at least one line.
std::vector<TextDisplayLine> text_display_layout(const BitmapGlyphMap& font, std::string_view text,
                                                 int32_t line_width) {
    const float limit = float(std::max(line_width, 1));
    std::vector<TextDisplayLine> lines;
    size_t start = 0;
    while (true) {
        const size_t feed = text.find('\n', start);
        const std::string_view paragraph = text.substr(start, feed == std::string_view::npos ? text.npos : feed - start);
        std::string line, carry;
        FontMeasure measured;  // of `line`, kept as it grows
        size_t word_start = 0;
        while (true) {
            const size_t space = paragraph.find(' ', word_start);
            const std::string_view word =
                paragraph.substr(word_start, space == std::string_view::npos ? paragraph.npos : space - word_start);
            // The word is tried on a copy of the running measurement, so a word that does not fit
            // leaves the finished line's width intact.
            FontMeasure candidate = measured;
            if (line.empty()) {
                candidate = FontMeasure{};
                font_measure_feed(font, candidate, carry);
            } else {
                font_measure_feed(font, candidate, " ");
            }
            font_measure_feed(font, candidate, word);
            // With a limit of 200, a line of 150 that would reach 204 with the next word is closed
            // at 150. An empty line takes its word whatever the width, so an overlong word cannot
            // stall the loop.
            if (!line.empty() && candidate.width > limit) {
                // The codes have to be read before the line is moved into the list.
                carry = font_last_format_codes(line);
                lines.push_back({std::move(line), measured.width});
                line = carry;
                line += word;
                // Measured afresh, because the new line begins with the carried codes and without
                // the separating space.
                measured = FontMeasure{};
                font_measure_feed(font, measured, line);
            } else {
                if (line.empty()) {
                    line = carry;
                } else {
                    line += ' ';
                }
                line += word;
                measured = candidate;
            }
            if (space == std::string_view::npos) break;
            word_start = space + 1;
        }
        lines.push_back({std::move(line), measured.width});
        if (feed == std::string_view::npos) break;
        // After a final line feed this equals the text's length, which substr accepts as an empty
        // paragraph.
        start = feed + 1;
    }
    return lines;
}

// Later factors act on the model first: the rotation of data 14, then the scale, the rotation of
// data 13 and the translation, followed by pitch, yaw and the entity's place.
Mat4 display_entity_matrix(const Entity& entity, const Vec3& relative, float camera_yaw, float camera_pitch) {
    const Vec3 t = display_vector(entity, 11, {0, 0, 0});
    const Vec3 s = display_vector(entity, 12, {1, 1, 1});
    Mat4 transform = mat4_translation(t[0], t[1], t[2]);
    mat4_then(transform, quaternion_matrix(display_quaternion(entity, 13)));
    mat4_then(transform, mat4_scaling(s[0], s[1], s[2]));
    mat4_then(transform, quaternion_matrix(display_quaternion(entity, 14)));

    float yaw = entity.body_yaw, pitch = entity.pitch;
    const int32_t billboard = entity_data_get_int(entity, 15);
    // Value 1 follows the camera's yaw, 2 its pitch and 3 both. The half turn and the negated
    // pitch make the display face back towards the camera.
    if (billboard == 1 || billboard == 3) yaw = camera_yaw - 180.0f;
    if (billboard == 2 || billboard == 3) pitch = -camera_pitch;
    Mat4 m = mat4_translation(relative[0], relative[1], relative[2]);
    mat4_then(m, mat4_rotation_y(-yaw));
    mat4_then(m, mat4_rotation_x(pitch));
    mat4_then(m, transform);
    return m;
}

void display_entities_render(const Entity& entity, const Vec3& relative, const EntityRenderContext& context) {
    const Mat4 m = display_entity_matrix(entity, relative, context.camera_yaw, context.camera_pitch);
    // A transformation of NaNs or infinities places nothing anywhere.
    if (!matrix_finite(m)) return;
    const std::array<float, 3> light = display_light(entity, context);
    if (entity.type_name == "item_display") {
        const EntityDataValue* value = entity_data_get(entity, 23);
        const auto* item = value ? std::get_if<EntityDataValue::Item>(&value->value) : nullptr;
        if (!item || item->stack.empty || !context.items) return;
        ItemDraw draw;
        draw.matrix = m;
        // Negating both x and z is a half turn about y, so the item is not mirrored.
        mat4_then(draw.matrix, mat4_scaling(-1, 1, -1));
        draw.item_id = item->stack.item_id;
        draw.light = light;
        draw.context = item_display_context(entity_data_get_int(entity, 24));
        context.items->push_back(draw);
        return;
    }
    if (entity.type_name == "block_display") {
        const int32_t state = entity_data_get_int(entity, 23);
        if (state == 0 || !context.block_item_id || !context.items) return;
        const std::optional<uint32_t> item = context.block_item_id(state);
        if (!item) return;
        ItemDraw draw;
        draw.matrix = m;
        // The half-block shift happens in the display's own space, so its scale applies to it too:
        // at scale 2 the model moves by a whole block.
        mat4_then(draw.matrix, mat4_translation(0.5f, 0.5f, 0.5f));
        draw.item_id = *item;
        draw.light = light;
        draw.context = kNoDisplayTransform;
        context.items->push_back(draw);
        return;
    }
    text_display_render(entity, m, light, context);
}
