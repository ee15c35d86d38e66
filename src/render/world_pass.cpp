/*
 * Renders one frame of the world, from camera to draw calls, on the state kept in WorldRenderer.
 * world_render_frame derives the camera-relative matrices, fog and lightmap, then world_pass_walk
 * culls chunks and sections into one command list per draw list. world_pass_join packs those lists
 * into one buffer, which is uploaded and drawn list by list with the entities in between, before
 * world_render_lines adds the remaining steps. Each command has an origin at the same index, and
 * that pairing must survive every step. world_render_close_frame has to follow each frame, as it
 * writes the last timestamp and moves on to the next of four query sets.
 */
#include "render/world_pass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/clock.h"
#include "render/biome_map_upload.h"
#include "render/world_gl.h"
#include "render/world_lines.h"
#include "render/world_visibility.h"
#include "foundation/math.h"

namespace {

// Five 32-bit words, the size of an indexed indirect command, matching the stride of 20 bytes in
// the draws. Non-indexed commands need four words and carry a spare fifth, so that both kinds
// share one buffer.
constexpr uint32_t kCommandWords = 5;
// The lists in the order they are drawn: the opaque and cutout faces, the block
// models, then the translucent faces after the entities, and the water last. The
// joined command buffer keeps the same order, so each list's commands start where its
// draw expects them.
constexpr std::array<int, kChunkListCount> kListDrawOrder = {0, 1, 3, 2, 4};

// Floors to a block coordinate without an out-of-range cast, which is undefined in C++. NaN
// becomes 0 and values beyond the range stick to its ends.
int64_t saturating_floor(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f <= double(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
    // The largest int64 rounds up to 2^63 as a double, which no longer fits, so the test has to be
    // >= and not >.
    if (f >= double(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(f);
}

// Yaw 0 with pitch 0 looks along +z, yaw 90 along -x, and pitch 90 straight down.
std::array<float, 3> camera_forward(float yaw_degrees, float pitch_degrees) {
    const float y = yaw_degrees * kRadiansPerDegree, p = pitch_degrees * kRadiansPerDegree;
    return {-std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

// One command and its origin. The lists keep their capacity from frame to frame, so
// after the first frames these never allocate.
void push_command(std::vector<uint32_t>& commands, std::vector<float>& origins, uint32_t a, uint32_t b, uint32_t c,
                  uint32_t d, const float (&origin)[4]) {
    const size_t at = commands.size();
    commands.resize(at + kCommandWords);
    uint32_t* w = commands.data() + at;
    w[0] = a;
    // The second word is the instance count in both command layouts, and each section is drawn
    // once.
    w[1] = 1;
    w[2] = b;
    w[3] = c;
    w[4] = d;
    // Adds exactly one origin of four floats per command, so origin n belongs to command n.
    const size_t o = origins.size();
    origins.resize(o + 4);
    std::copy_n(origin, 4, origins.data() + o);
}

// Lists the chunks nearest first and keeps the result until the camera enters another chunk. Code
// that adds chunks must clear draw_order_valid, or the new ones stay out of the list; removed ones
// are skipped by the walk.
void sort_draw_order(WorldRenderer& r, ChunkKey camera_chunk) {
    if (r.draw_order_valid && r.draw_order_chunk == camera_chunk) return;
    r.draw_order.clear();
    for (const auto& [key, chunk] : r.chunks) r.draw_order.push_back(key);
    const auto distance = [camera_chunk](ChunkKey k) {
        // Widened to 64 bits because the squares outgrow 32: a distance of 50000 chunks squares to
        // 2500000000.
        const int64_t dx = int64_t{k.x} - camera_chunk.x, dz = int64_t{k.z} - camera_chunk.z;
        return dx * dx + dz * dz;
    };
    std::sort(r.draw_order.begin(), r.draw_order.end(),
              [&](ChunkKey a, ChunkKey b) { return distance(a) < distance(b); });
    r.draw_order_valid = true;
    r.draw_order_chunk = camera_chunk;
}

// Looks a section up in the visibility grid, and hides it only when its cell exists and was not
// visited. Whatever lies outside the grid counts as visible, so a grid that lags behind the camera
// draws too much rather than leaving holes.
bool section_hidden(const CullResult& v, int32_t x, int32_t y, int32_t z) {
    if (v.all_visible != 0) return false;
    const int64_t gx = int64_t{x} - v.origin_x, gy = int64_t{y} - v.origin_y, gz = int64_t{z} - v.origin_z;
    if (gx < 0 || gy < 0 || gz < 0 || gx >= v.size_x || gy >= v.size_y || gz >= v.size_z) return false;
    // Cells run along x, then z, then y. In a grid 4 wide and 4 deep, cell x 1, y 3, z 2 is 1 + 4
    // * (2 + 4 * 3) = 57.
    const auto cell = static_cast<size_t>(gx + int64_t{v.size_x} * (gz + int64_t{v.size_z} * gy));
    return cell < v.visited.size() && v.visited[cell] == 0;
}

void set_mat4(const GlFunctions& gl, GLint location, const Mat4& m) { gl.glUniformMatrix4fv(location, 1, GL_FALSE, m.data()); }

void stamp(WorldRenderer& r, size_t set, size_t index) {
    r.gl.glQueryCounter(r.timer_queries[set][index], GL_TIMESTAMP);
    r.timer_written[set][index] = true;
}

// Turns the oldest of the four query sets into smoothed durations without making the CPU wait for
// the GPU. It must run before the frame's own stamps, which overwrite another set.
void read_timings(WorldRenderer& r) {
    const uint64_t f = r.frame_counter;
    // At frame 7 this is set 0, written during frame 4, while frame 7 itself writes set 3. Before
    // frame 3 no set is that old.
    const size_t set = (f + 1) & 3;
    if (f < 3 || !r.timer_written[set][0]) return;
    const GlFunctions& gl = r.gl;
    for (size_t i = 0; i < 10; ++i) {
        if (!r.timer_written[set][i]) continue;
        GLint available = 0;
        gl.glGetQueryObjectiv(r.timer_queries[set][i], world_gl::QUERY_RESULT_AVAILABLE, &available);
        // Asking for a result that is not ready would block, so one unfinished query gives up the
        // whole set. The next frame reuses that set, and its timings are dropped.
        if (available == 0) return;
    }
    std::array<GLuint64, 10> stamps{};
    for (size_t i = 0; i < 10; ++i) {
        if (r.timer_written[set][i])
            gl.glGetQueryObjectui64v(r.timer_queries[set][i], world_gl::QUERY_RESULT, &stamps[i]);
        else if (i > 0)
            stamps[i] = stamps[i - 1];
    }
    for (size_t c = 0; c < 9; ++c) {
        uint64_t ns = stamps[c + 1] > stamps[c] ? stamps[c + 1] - stamps[c] : 0;
        if (c == 8 && !r.timer_written[set][9]) ns = 0;
        // A running average that takes a twentieth of each new value: 2.0 ms followed by a
        // measured 4.0 ms gives 2.1 ms.
        r.gpu_ms[c] = r.gpu_ms[c] * 0.95f + float(double(ns) / 1'000'000.0) * 0.05f;
    }
    // Marks the set as consumed, so the same stamps are not averaged in twice.
    r.timer_written[set].fill(false);
}

void draw_entities(WorldRenderer& r, const std::array<float, 3>& eye) {
    ModelBatchView view;
    view.view_proj = r.view_proj.data();
    view.eye[0] = eye[0];
    view.eye[1] = eye[1];
    view.eye[2] = eye[2];
    view.fog_start = r.fog[2];
    view.fog_end = r.fog[3];
    view.sky[0] = r.fog_colour[0];
    view.sky[1] = r.fog_colour[1];
    view.sky[2] = r.fog_colour[2];
    // The hurt flash in the colour and strength the frame chose.
    std::copy(r.hit_tint.begin(), r.hit_tint.end(), r.model_program.hurt);
    model_batch_draw(r.model_program, r.gl, r.entity_vertices.data(), r.entity_vertices.size() / kEntityVertexBytes,
                     view);
}

}  // namespace

// Takes the six planes from the rows of the column-major matrix. A point is inside when -w <= x <=
// w, and likewise for y and z, so row 3 plus and minus each row gives values that are at least
// zero inside. The planes are not normalised: their sign is usable, their size is not a distance.
FrustumPlanes frustum_planes_from_matrix(const Mat4& m) {
    const auto row = [&m](int r) { return std::array<float, 4>{m[r], m[4 + r], m[8 + r], m[12 + r]}; };
    const auto r3 = row(3);
    FrustumPlanes planes{};
    for (int i = 0; i < 3; ++i) {
        const auto ri = row(i);
        for (int k = 0; k < 4; ++k) {
            planes[i * 2][k] = r3[k] + ri[k];
            planes[i * 2 + 1][k] = r3[k] - ri[k];
        }
    }
    return planes;
}

// For each plane it tests the corner that lies furthest to the inside; if even that one is
// outside, the whole box is. A box near a frustum corner can pass while outside, which costs a
// draw but drops nothing visible.
bool frustum_test_box(const FrustumPlanes& planes, const std::array<float, 3>& low, const std::array<float, 3>& high) {
    for (const auto& p : planes) {
        const float x = p[0] >= 0 ? high[0] : low[0];
        const float y = p[1] >= 0 ? high[1] : low[1];
        const float z = p[2] >= 0 ? high[2] : low[2];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

// A perspective matrix for a camera looking along -z, with depth running from -1 at the near plane
// to 1 at the far plane. The aspect must not be zero; the caller ensures this by raising the
// viewport size to at least 1.
Mat4 world_projection(float fov_degrees, float aspect, float render_distance, float cloud_range) {
    const float near = 0.05f;
    const float cloud_far = cloud_range + 256.0f;
    float far = 2.0f * render_distance + 64.0f;
    // The far plane covers whichever reaches further, terrain or clouds. Render distance 160 gives
    // 384, and a cloud range of 512 raises it to 768; a NaN cloud range is ignored.
    if (!std::isnan(cloud_far)) far = std::max(far, cloud_far);
    const float f = 1.0f / std::tan(fov_degrees * kRadiansPerDegree / 2.0f);
    Mat4 m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + near) / (near - far);
    m[11] = -1.0f;
    m[14] = 2.0f * far * near / (near - far);
    return m;
}

Mat4 world_view(float yaw_degrees, float pitch_degrees, const std::array<float, 3>& eye) {
    // The sky's rotation (right, up and back as rows), then the eye moved to the origin.
    Mat4 m = world_view_rotation(yaw_degrees, pitch_degrees);
    // Fills the translation column with the negated, rotated eye. The eye is just the fraction
    // within its block, so these values stay small anywhere in the world.
    for (int r = 0; r < 3; ++r) m[12 + r] = -(m[r] * eye[0] + m[4 + r] * eye[1] + m[8 + r] * eye[2]);
    return m;
}

// Picks the colour for both the fog and the cleared background. Water replaces everything;
// otherwise the sunrise tint comes first, then the pull towards the sky colour, then the darkening
// near the world's bottom. The order matters, since each step works on the result of the last.
Rgb world_fog_colour(const WorldRenderer& r, const std::array<float, 3>& forward, double camera_y) {
    const EnvironmentAttributes& env = r.environment;
    if (r.submerged) return env.water_fog_color;
    Rgb colour = env.fog_color;
    const float chunks = r.render_distance / 16.0f;
    const float strength = env.sunrise_sunset_color[3];
    if (chunks >= 4.0f && strength > 0.0f) {
        // The tint shows on one side of the sky: towards -x while the sine of the sun angle is
        // positive, towards +x otherwise. It grows as the view turns that way and is absent when
        // looking the other way.
        const float d = std::sin(env.sun_angle * kRadiansPerDegree) > 0.0f ? -forward[0] : forward[0];
        if (d > 0.0f) {
            const Rgb sunrise{env.sunrise_sunset_color[0], env.sunrise_sunset_color[1], env.sunrise_sunset_color[2]};
            colour = lerp_rgb(colour, sunrise, strength * d);
        }
    }
    const float reach = std::clamp(std::min(chunks, 32.0f) / 32.0f, 0.0f, 1.0f);
    // Short render distances take more of the sky colour. At 8 chunks reach is 0.25 and the sky's
    // share about 0.19; from 32 chunks up it is 0.
    colour = lerp_rgb(colour, env.sky_color, 1.0f - std::pow(0.25f + 0.75f * reach, 0.25f));
    // v rises from 0 at void_onset above the bottom to 1 at the bottom. With a bottom of -64 and
    // an onset of 32, a camera at -48 has v = 0.5 and keeps a quarter of the brightness.
    const double v = std::clamp((r.world_bottom + r.void_onset - camera_y) / r.void_onset, 0.0, 1.0);
    const float dark = float((1.0 - v) * (1.0 - v));
    return {colour[0] * dark, colour[1] * dark, colour[2] * dark};
}

// Chooses what to draw, from coarse to fine: chunk distance, chunk box, section visibility,
// section box, then face direction. It writes commands near to far, an order on which
// world_pass_join relies.
void world_pass_walk(WorldRenderer& r, const SectionWalkFrame& frame, WorldPassStats& stats) {
    for (auto& list : r.pass_commands) list.clear();
    for (auto& list : r.pass_origins) list.clear();
    const int64_t bx = frame.camera_block[0], by = frame.camera_block[1], bz = frame.camera_block[2];
    // The arithmetic shift rounds down for negative blocks too: block -1 is in chunk -1, where a
    // division by 16 would give 0.
    sort_draw_order(r, {static_cast<int32_t>(bx >> 4), static_cast<int32_t>(bz >> 4)});
    if (r.draw_order.empty() || r.chunks.empty()) return;
    const auto& eye = frame.eye;
    const float reach = 24.0f + r.render_distance;
    for (const ChunkKey& key : r.draw_order) {
        const auto found = r.chunks.find(key);
        // The cached order can still name a chunk that has since been removed.
        if (found == r.chunks.end()) continue;
        const ChunkGpu& chunk = found->second;
        const auto gx = static_cast<float>(int64_t{key.x} * 16 - bx);
        const auto gz = static_cast<float>(int64_t{key.z} * 16 - bz);
        // The gap along x between the camera block and the chunk, zero when the camera is within
        // its span: gx = 32 gives 32, gx = -40 gives 24, gx = -5 gives 0.
        const float dx = std::max({-16.0f - gx, gx, 0.0f});
        const float dz = std::max({-16.0f - gz, gz, 0.0f});
        if (dx * dx + dz * dz > reach * reach) continue;
        // Uses the first and last section as the chunk's vertical extent, so a chunk needs at
        // least one section, and they must be ordered by rising section_y.
        const float low_y = static_cast<float>(int64_t{chunk.sections.front().section_y} * 16 - by);
        const float high_y = static_cast<float>(int64_t{chunk.sections.back().section_y} * 16 + 16 - by);
        if (!frustum_test_box(frame.planes, {gx, low_y, gz}, {gx + 16, high_y, gz + 16})) continue;
        // New chunks fade in over 0.75 seconds, so 0.3 seconds after upload the fade is 0.4. An
        // upload time later than now counts as zero seconds, as the unsigned difference would
        // wrap.
        float fade = 1.0f;
        if (r.fade_in) {
            const double seconds =
                frame.now_nanos >= chunk.first_upload_nanos ? double(frame.now_nanos - chunk.first_upload_nanos) / 1e9 : 0.0;
            fade = static_cast<float>(std::min(seconds / 0.75, 1.0));
        }
        // A face that points to -x can be seen just from a smaller x, so each direction is tested
        // against the far edge of the box on its side. With the eye at 0.5 and gx = 32, the -x
        // faces stay and the +x faces are skipped. The two vertical entries depend on the section
        // and are filled in below.
        bool faces[6] = {eye[0] < gx + 16, eye[0] > gx, false, false, eye[2] < gz + 16, eye[2] > gz};
        for (const SectionDrawRanges& section : chunk.sections) {
            if (section_hidden(r.visibility, key.x, section.section_y, key.z)) continue;
            const auto sy = static_cast<float>(int64_t{section.section_y} * 16 - by);
            if (!frustum_test_box(frame.planes, {gx, sy, gz}, {gx + 16, sy + 16, gz + 16})) continue;
            ++stats.sections_drawn;
            faces[2] = eye[1] < sy + 16;
            faces[3] = eye[1] > sy;
            const float origin[4] = {gx, sy, gz, fade};
            for (int range = 0; range < quad_list_count; ++range) {
                const DrawRange& q = section.quad_ranges[range];
                const int pass = range / 6;
                // Six directions make up one list. The third list skips the direction test, in
                // keeping with its draw, which turns face culling off so that both sides show.
                if (q.count == 0 || (pass < 2 && !faces[range % 6])) continue;
                // The shared index pattern covers 4096 quads: a longer range becomes
                // several commands.
                for (uint32_t done = 0; done < q.count; done += kQuadIndexPatternQuads) {
                    const uint32_t quads = std::min(q.count - done, kQuadIndexPatternQuads);
                    const uint32_t first_quad = chunk.quad_offset + q.start + done;
                    // The index pattern is reused from its start and the base vertex moves it to
                    // the right quads, four vertices each. A range of 5000 quads becomes one
                    // command of 24576 indices and one of 5424, the second starting 16384 vertices
                    // further on.
                    push_command(r.pass_commands[pass], r.pass_origins[pass], 6 * quads, 0, 4 * first_quad, 0, origin);
                }
                stats.faces_drawn += q.count;
            }
            const DrawRange* models[2] = {&section.model_a, &section.model_b};
            for (int m = 0; m < 2; ++m) {
                if (models[m]->count == 0) continue;
                const int list = 3 + m;
                // Models are drawn without indices, so the third word is the first vertex and the
                // fourth the base instance.
                push_command(r.pass_commands[list], r.pass_origins[list], models[m]->count,
                             chunk.model_offset + models[m]->start, 0, 0, origin);
                // Model counts are in vertices, six to a face, while the quad ranges count faces
                // directly.
                stats.faces_drawn += models[m]->count / 6;
            }
        }
    }
}

// Packs the five lists into one command array and one origin array, and returns the index of each
// list's first command. With 10, 4, 2, 3 and 1 commands in lists 0 to 4, the draw order puts the
// bases at 0, 10, 17, 14 and 19.
std::array<uint32_t, kChunkListCount> world_pass_join(WorldRenderer& r) {
    r.frame_commands.clear();
    r.frame_origins.clear();
    std::array<uint32_t, kChunkListCount> base{};
    for (int list : kListDrawOrder) {
        base[list] = static_cast<uint32_t>(r.frame_commands.size() / kCommandWords);
        const auto& commands = r.pass_commands[list];
        const auto& origins = r.pass_origins[list];
        const size_t count = commands.size() / kCommandWords;
        // Blending needs the furthest surface first, so the two blended lists are reversed. The
        // others stay near to far, which lets the depth test reject covered pixels early.
        const bool far_to_near = list == 2 || list == 4;
        if (!far_to_near) {
            r.frame_commands.insert(r.frame_commands.end(), commands.begin(), commands.end());
            r.frame_origins.insert(r.frame_origins.end(), origins.begin(), origins.end());
            continue;
        }
        const size_t c0 = r.frame_commands.size(), o0 = r.frame_origins.size();
        r.frame_commands.resize(c0 + commands.size());
        r.frame_origins.resize(o0 + origins.size());
        for (size_t i = 0; i < count; ++i) {
            const size_t at = count - 1 - i;
            // The command and its origin are copied from the same index to the same index, or
            // sections would appear in each other's place.
            std::copy_n(commands.data() + at * kCommandWords, kCommandWords,
                        r.frame_commands.data() + c0 + i * kCommandWords);
            std::copy_n(origins.data() + at * 4, 4, r.frame_origins.data() + o0 + i * 4);
        }
    }
    return base;
}

// Ends the frame's timing after whatever the caller drew since world_render_frame, which falls
// between stamps 8 and 9. The counter must advance last, since the stamps of one frame all have to
// land in the same set.
void world_render_close_frame(WorldRenderer& r) {
    stamp(r, r.frame_counter & 3, 9);
    ++r.frame_counter;
}

// Runs the whole pass in an order where each step feeds the next: camera and matrices, fog, walk,
// join, upload, draws. The fog colour has to exist before the clear, and the joined buffers before
// the first indirect draw.
WorldPassStats world_render_frame(WorldRenderer& r, const FrameCamera& camera, uint32_t width, uint32_t height) {
    const GlFunctions& gl = r.gl;
    read_timings(r);
    const size_t set = r.frame_counter & 3;
    // Forgets the flags from the set's previous use, so a stamp skipped in this frame is not
    // mistaken for a new one.
    r.timer_written[set].fill(false);
    stamp(r, set, 0);

    r.camera_block = {saturating_floor(camera.x), saturating_floor(camera.y), saturating_floor(camera.z)};
    r.camera_position = {camera.x, camera.y, camera.z};
    // The fraction within the camera block. A camera at x = -2.25 has block -3 and eye 0.75;
    // geometry is placed relative to the block, which keeps float precision far from the origin.
    const std::array<float, 3> eye{float(camera.x - std::floor(camera.x)), float(camera.y - std::floor(camera.y)),
                                   float(camera.z - std::floor(camera.z))};
    biome_map_upload(gl, r.biome_texture, r.biome_map);
    // A minimised window can report a size of zero, and the aspect divides by the height.
    r.viewport = {std::max(width, 1u), std::max(height, 1u)};
    const float aspect = float(r.viewport[0]) / float(r.viewport[1]);
    const Mat4 projection = world_projection(camera.fov, aspect, r.render_distance, r.cloud_range);
    const Mat4 view = world_view(camera.yaw, camera.pitch, eye);
    Mat4 bobbed{};
    // The bob sits between projection and view, so it moves the picture in camera space and not
    // the world.
    mat4_mul(bobbed, projection, r.bob_matrix);
    mat4_mul(r.view_proj, bobbed, view);

    // The camera block can be saturated at the ends of int64, so the section number is clamped
    // before it is narrowed to 32 bits.
    const auto section_of = [](int64_t block) {
        return static_cast<int32_t>(std::clamp<int64_t>(block >> 4, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    world_visibility_exchange(r, {section_of(r.camera_block[0]), section_of(r.camera_block[1]), section_of(r.camera_block[2])},
                              clock_monotonic_nanos());

    const Lightmap lightmap = lightmap_compute(r.lightmap_inputs);
    bool changed = false;
    for (size_t i = 0; i < lightmap.cells.size() && !changed; ++i)
        for (int c = 0; c < 3; ++c)
            if (!(lightmap.cells[i][c] == r.lightmap_colours.cells[i][c])) changed = true;
    if (changed) {
        r.lightmap_colours = lightmap;
        const auto texels = lightmap_to_rgba8(lightmap);
        gl.glActiveTexture(GL_TEXTURE0 + 4);
        gl.glBindTexture(GL_TEXTURE_2D, r.lightmap_texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(GL_RGBA8), 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        gl.glActiveTexture(GL_TEXTURE0);
    }

    const std::array<float, 3> forward = camera_forward(camera.yaw, camera.pitch);
    r.fog_colour = world_fog_colour(r, forward, camera.y);
    r.fog = r.submerged ? std::array<float, 4>{-8.0f, 96.0f, 0, 0} : std::array<float, 4>{0.0f, 1024.0f, 0, 0};
    // The distance fog begins a tenth of the render distance before its end, but at least 4 and at
    // most 64 blocks: 144 for a distance of 160, and 28 for 32.
    r.fog[2] = r.render_distance - std::clamp(r.render_distance / 10.0f, 4.0f, 64.0f);
    r.fog[3] = r.render_distance;

    WorldPassStats stats;
    const uint64_t walk_start = clock_monotonic_nanos();
    SectionWalkFrame walk;
    // The planes come from the matrix used for drawing, bob included, so culling agrees with what
    // the screen shows.
    walk.planes = frustum_planes_from_matrix(r.view_proj);
    walk.eye = eye;
    walk.camera_block = r.camera_block;
    walk.now_nanos = walk_start;
    world_pass_walk(r, walk, stats);
    stats.walk_micros = static_cast<uint32_t>((clock_monotonic_nanos() - walk_start) / 1000);
    const std::array<uint32_t, kChunkListCount> base = world_pass_join(r);
    const auto command_count = static_cast<uint32_t>(r.frame_commands.size() / kCommandWords);

    gl.glViewport(0, 0, GLsizei(width), GLsizei(height));
    // Clearing to the fog colour makes distant terrain fade into the background wherever no sky is
    // drawn, such as under water.
    gl.glClearColor(r.fog_colour[0], r.fog_colour[1], r.fog_colour[2], 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!r.submerged && r.sky.has_value() && r.environment.has_skylight) {
        SkyFrame sky;
        sky.fov_degrees = camera.fov;
        sky.aspect = aspect;
        sky.yaw_degrees = camera.yaw;
        sky.pitch_degrees = camera.pitch;
        sky.bob_matrix = r.bob_matrix;
        sky.fog_colour = r.fog_colour;
        sky.render_distance = r.render_distance;
        sky.camera_y = camera.y;
        sky.horizon_height = r.horizon_height;
        sky.environment = &r.environment;
        sky_pass_draw(gl, *r.sky, sky);
    }
    stamp(r, set, 1);
    gl.glActiveTexture(GL_TEXTURE0 + 4);
    gl.glBindTexture(GL_TEXTURE_2D, r.lightmap_texture);
    gl.glActiveTexture(GL_TEXTURE0);

    // Entities do not depend on visible terrain, so they are drawn even when there is no chunk
    // command.
    if (command_count == 0) {
        draw_entities(r, eye);
    } else {
        gl.glBindVertexArray(r.quad_vao);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, r.block_textures);
        gl.glBindBuffer(world_gl::DRAW_INDIRECT_BUFFER, r.command_buffer);
        // Commands and origins are uploaded together from the joined arrays; the draws below then
        // need nothing more than a byte offset and a base index.
        gl.glBufferData(world_gl::DRAW_INDIRECT_BUFFER, GLsizeiptr(r.frame_commands.size() * 4),
                        r.frame_commands.data(), GL_STREAM_DRAW);
        gl.glBindBuffer(world_gl::SHADER_STORAGE_BUFFER, r.origin_buffer);
        gl.glBufferData(world_gl::SHADER_STORAGE_BUFFER, GLsizeiptr(r.frame_origins.size() * 4),
                        r.frame_origins.data(), GL_STREAM_DRAW);
        gl.glBindBufferBase(world_gl::SHADER_STORAGE_BUFFER, 0, r.origin_buffer);
        gl.glBindBufferBase(world_gl::SHADER_STORAGE_BUFFER, 2, r.quad_arena.buffer);
        gl.glBindBufferBase(world_gl::SHADER_STORAGE_BUFFER, 3, r.variant_buffer);
        gl.glActiveTexture(GL_TEXTURE0 + 1);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, r.biome_texture);
        gl.glActiveTexture(GL_TEXTURE0);
        for (int list : kListDrawOrder) {
            // Entities go in after the solid lists and before the translucent one, so translucent
            // faces blend over them. This stands outside the count test, so an empty list 2 does
            // not lose the entities.
            if (list == 2) {
                draw_entities(r, eye);
                stamp(r, set, 5);
                // Drawing entities can leave another texture on unit 0, and the remaining lists
                // need the block textures there.
                gl.glBindTexture(GL_TEXTURE_2D_ARRAY, r.block_textures);
            }
            const auto count = static_cast<GLsizei>(r.pass_commands[list].size() / kCommandWords);
            if (count > 0) {
                const ChunkProgram& p = r.chunk_programs[list];
                gl.glUseProgram(p.program);
                set_mat4(gl, p.u_view_proj, r.view_proj);
                gl.glUniform3f(p.u_eye, eye[0], eye[1], eye[2]);
                gl.glUniform4f(p.u_fog, r.fog[0], r.fog[1], r.fog[2], r.fog[3]);
                gl.glUniform3f(p.u_sky, r.fog_colour[0], r.fog_colour[1], r.fog_colour[2]);
                // Tells the shader where this list begins in the origin buffer, because a draw's
                // own index starts again at zero for each call.
                gl.glUniform1i(p.u_draw_base, GLint(base[list]));
                // The mask wraps the position into 0 to 1023, for negative blocks too (-1 becomes
                // 1023), so the float stays exact.
                gl.glUniform2f(p.u_base, float(r.camera_block[0] & 1023), float(r.camera_block[2] & 1023));
                gl.glUniform3i(p.u_base_block, GLint(r.camera_block[0]), GLint(r.camera_block[1]),
                               GLint(r.camera_block[2]));
                gl.glBindVertexArray(list < 3 ? r.quad_vao : r.model_vao);
                if (list == 2 || list == 4) {
                    gl.glEnable(GL_BLEND);
                    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
                    // Blended faces are still tested against solid depth but write none, so they
                    // do not hide things drawn after them.
                    gl.glDepthMask(GL_FALSE);
                    if (list == 2) gl.glDisable(GL_CULL_FACE);
                }
                // A byte offset into the bound indirect buffer: a base of 14 commands is 14 * 5 *
                // 4 = 280.
                const auto offset = reinterpret_cast<const void*>(uintptr_t{base[list]} * kCommandWords * 4);
                if (list < 3)
                    gl.glMultiDrawElementsIndirect(GL_TRIANGLES, world_gl::UNSIGNED_INT, offset, count, 20);
                else
                    gl.glMultiDrawArraysIndirect(GL_TRIANGLES, offset, count, 20);
                if (list == 2 || list == 4) {
                    gl.glDisable(GL_BLEND);
                    gl.glDepthMask(GL_TRUE);
                    if (list == 2) gl.glEnable(GL_CULL_FACE);
                }
            }
            // Stamps are written even for an empty list, whose span is then close to zero. List 2
            // has no stamp of its own, so its time is counted together with the water, up to stamp
            // 6.
            if (list == 0) stamp(r, set, 2);
            if (list == 1) stamp(r, set, 3);
            if (list == 3) stamp(r, set, 4);
            if (list == 4) stamp(r, set, 6);
        }
        gl.glBindVertexArray(0);
    }
    // Runs after the solid world so that its effects are tested against finished depth, and also
    // when no chunk was drawn.
    world_render_lines(r, r.view_proj, r.camera_block);

    stats.draw_commands = command_count;
    stats.resident_faces = r.resident_faces;
    r.stats = stats;
    // The total adds up the smoothed spans, which come from earlier frames and not from the one
    // just submitted.
    float total = 0;
    for (float ms : r.gpu_ms) total += ms;
    r.gpu_total_ms = total;
    return stats;
}
