/*
 * Builds the matrices and triangle lists for the arm and for item models. A pose becomes a matrix
 * out of bobbing, sway and a swing or use animation; meshing takes a matrix, adds the model's
 * display transform and writes its sprite layers or quads as shaded triangles. Meshing grows the
 * vertex vector by the exact number of quads, then a QuadWriter fills that room through a raw
 * pointer. Counting and writing must therefore agree, and the vector must not be resized while a
 * writer lives. Sprite masks decide where flat items get side faces.
 */
#include "render/hand_geometry.h"

#include <algorithm>
#include <cmath>

#include "render/mat4_ops.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
// Selects the QuadWriter that batches four quads; without it the plain form writes each quad at
// once. A change to the arithmetic of one form must be made in the other too.
#define ZARN_ITEM_SSE 1
#endif

// Fused multiply-adds would round differently from the steps the item vertices are
// tested against. GCC keeps them apart already in ISO mode; clang needs telling.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

constexpr float kHandPi = 3.1415927f;
// The plate of a flat item: its front and back faces, 1/16 apart around z = 0.5.
constexpr float kPlateFront = 0.53125f, kPlateBack = 0.46875f;

// A NaN or infinity in one input would otherwise spread through the matrix products and lose the
// whole model.
float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }
// NaN has to go before the clamp, which would let it through. Infinity becomes 0 as well, not 1.
float finite_unit(float value) { return std::clamp(finite_or_zero(value), 0.0f, 1.0f); }

// The small tremble of a bow or spear held drawn for a while.
void hand_tremble(Mat4& m, float used, float strength) {
    // The height of the tremble grows from nothing at strength 0.1 to 0.9 * 0.004 = 0.0036 at full
    // strength, so it sets in without a jump.
    if (strength > 0.1f) mat4_then(m, mat4_translation(0, (strength - 0.1f) * std::sin((used - 0.1f) * 1.3f) * 0.004f, 0));
}

using HandQuadCorners = std::array<std::array<float, 3>, 4>;
using QuadUvs = std::array<std::array<float, 2>, 4>;

// Writes quads as two triangles each, shaded by their facing between the two fixed
// lights, straight into room the caller made once for the whole model. The item pass
// meshes every dropped and held item of the frame through here, so the corners are
// transformed in place (in mat4_transform_row's order of sums) and, with SSE, four
// quads are normalised and shaded at once; each lane does the same steps as the plain
// form, so the vertices are the same bit for bit.
class QuadWriter {
public:
#ifdef ZARN_ITEM_SSE
    // The matrix is stored by columns, four floats each, and is copied into registers here, so it
    // need not outlive the writer. The load is the unaligned one because a Mat4 may lie at any
    // float address. out must have room for six vertices per quad added.
    QuadWriter(float* out, const Mat4& matrix) : out_(out) {
        for (size_t i = 0; i < 4; ++i) columns_[i] = _mm_loadu_ps(&matrix[i * 4]);
    }
#else
    // This form keeps a reference, so the matrix must outlive the writer.
    QuadWriter(float* out, const Mat4& matrix) : matrix_(matrix), out_(out) {}
#endif
    // A copy would hold the same pending quads and the same output pointer, and both would write
    // them.
    QuadWriter(const QuadWriter&) = delete;
    QuadWriter& operator=(const QuadWriter&) = delete;
    // The last one to three quads may still be waiting, so the vertex room must still exist when
    // the writer goes out of scope.
    ~QuadWriter() { finish(); }

    void add(const HandQuadCorners& corners, const QuadUvs& uvs, float layer, const std::array<float, 3>& colour) {
#ifdef ZARN_ITEM_SSE
        Pending& p = pending_[count_];
        for (size_t k = 0; k < 4; ++k) {
            // Floating-point sums depend on their grouping: x and y are added first, then z, then
            // the translation, exactly as in the plain form.
            const __m128 sum = _mm_add_ps(_mm_mul_ps(columns_[1], _mm_set1_ps(corners[k][1])),
                                          _mm_mul_ps(columns_[0], _mm_set1_ps(corners[k][0])));
            p.c[k] = _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(columns_[2], _mm_set1_ps(corners[k][2]))), columns_[3]);
        }
        // The normal comes from corners 0, 1 and 2; corner 3 is taken to lie in the same plane.
        // Corners (0,1), (0,0), (1,0) at equal z give edges (0,-1,0) and (1,-1,0) and the normal
        // (0,0,1), so corners running counter-clockwise face the viewer.
        const __m128 a = _mm_sub_ps(p.c[1], p.c[0]), b = _mm_sub_ps(p.c[2], p.c[0]);
        // The shuffles turn xyz into yzx and zxy, so that one subtraction of two products gives
        // the whole cross product. The fourth lane is not used later.
        const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), a_zxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1)), b_zxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
        normals_[count_] = _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx));
        p.uvs = uvs;
        p.layer = layer;
        p.colour = colour;
        if (++count_ == 4) flush();
#else
        out_ = quad_at(out_, corners, uvs, layer, colour);
#endif
    }

    // Writes a batch of fewer than four. A second call does nothing, because flush() sets the
    // count back to 0.
    void finish() {
#ifdef ZARN_ITEM_SSE
        if (count_ > 0) flush();
#endif
    }

private:
#ifdef ZARN_ITEM_SSE
    // A quad with its corners already transformed, kept until the shade of its batch is known.
    struct Pending {
        __m128 c[4];
        QuadUvs uvs;
        float layer;
        std::array<float, 3> colour;
    };

    void flush() {
        // Lanes without a quad hold stale or unset values; zeroing them keeps the arithmetic
        // defined, and their shades are not read.
        for (size_t j = count_; j < 4; ++j) normals_[j] = _mm_setzero_ps();
        __m128 x = normals_[0], y = normals_[1], z = normals_[2], w = normals_[3];
        // After this x holds the x of four normals, y the y and z the z, so each step below serves
        // four quads.
        _MM_TRANSPOSE4_PS(x, y, z, w);
        // max(floor, s) and min(1, s) in this order keep std::max and std::min's answers.
        const __m128 squares = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
        // The floor keeps a quad without area from dividing 0 by 0: its normal stays 0 and its
        // shade comes out as 0.4.
        const __m128 length = _mm_max_ps(_mm_set1_ps(1e-9f), _mm_sqrt_ps(squares));
        x = _mm_div_ps(x, length), y = _mm_div_ps(y, length), z = _mm_div_ps(z, length);
        // The two lights mirror each other in x and z. A face looking along +z gets 0.566 from
        // this one and nothing from the other, so its shade is 0.566 * 0.6 + 0.4 = 0.74; one
        // looking up gets 0.808 from both, which is cut to 1; one looking down keeps 0.4.
        const __m128 left = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.16169041f), x), _mm_mul_ps(_mm_set1_ps(0.8084521f), y)),
                                       _mm_mul_ps(_mm_set1_ps(0.5659165f), z));
        const __m128 right = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.16169041f), x), _mm_mul_ps(_mm_set1_ps(0.8084521f), y)),
                                        _mm_mul_ps(_mm_set1_ps(0.5659165f), z));
        const __m128 lit = _mm_add_ps(_mm_max_ps(left, _mm_setzero_ps()), _mm_max_ps(right, _mm_setzero_ps()));
        const __m128 shade = _mm_min_ps(_mm_set1_ps(1.0f), _mm_add_ps(_mm_mul_ps(lit, _mm_set1_ps(0.6f)), _mm_set1_ps(0.4f)));
        alignas(16) float shades[4];
        _mm_store_ps(shades, shade);
        for (size_t j = 0; j < count_; ++j) {
            const Pending& p = pending_[j];
            const __m128 tail = _mm_setr_ps(p.layer, p.colour[0] * shades[j], p.colour[1] * shades[j], p.colour[2] * shades[j]);
            // Triangles 0-1-2 and 0-2-3 share a diagonal and keep the winding of the corners.
            for (size_t k : {size_t(0), size_t(1), size_t(2), size_t(0), size_t(2), size_t(3)}) {
                _mm_storeu_ps(out_, p.c[k]);  // its fourth lane is the u written next
                out_[3] = p.uvs[k][0], out_[4] = p.uvs[k][1];
                // Covers floats 5 to 8, so the stores stay inside the ten floats of this vertex.
                _mm_storeu_ps(out_ + 5, tail);
                out_[9] = 1.0f;
                out_ += kHandVertexFloats;
            }
        }
        count_ = 0;
    }

    __m128 columns_[4];
    __m128 normals_[4];
    Pending pending_[4];
    size_t count_ = 0;
#else
    const Mat4& matrix_;

    // Writes one quad and returns the position after it. It has no batch to hold back, so finish()
    // has nothing to do in this form.
    float* quad_at(float* out, const HandQuadCorners& corners, const QuadUvs& uvs, float layer, const std::array<float, 3>& colour) {
        const Mat4& matrix = matrix_;
        float c[4][3];
        for (size_t k = 0; k < 4; ++k) {
            const float x = corners[k][0], y = corners[k][1], z = corners[k][2];
            for (size_t i = 0; i < 3; ++i) {
                // Kept as separate steps to group the sums as the SSE form does.
                float sum = matrix[4 + i] * y + matrix[i] * x;
                sum = sum + matrix[8 + i] * z;
                c[k][i] = sum + matrix[12 + i];
            }
        }
        const float a0 = c[1][0] - c[0][0], a1 = c[1][1] - c[0][1], a2 = c[1][2] - c[0][2];
        const float b0 = c[2][0] - c[0][0], b1 = c[2][1] - c[0][1], b2 = c[2][2] - c[0][2];
        float n0 = a1 * b2 - a2 * b1, n1 = a2 * b0 - a0 * b2, n2 = a0 * b1 - a1 * b0;
        const float length = std::max(std::sqrt(n0 * n0 + n1 * n1 + n2 * n2), 1e-9f);
        n0 /= length, n1 /= length, n2 /= length;
        const float lit = std::max(0.0f, -0.16169041f * n0 + 0.8084521f * n1 + 0.5659165f * n2) +
                          std::max(0.0f, 0.16169041f * n0 + 0.8084521f * n1 - 0.5659165f * n2);
        const float shade = std::min(lit * 0.6f + 0.4f, 1.0f);
        const float red = colour[0] * shade, green = colour[1] * shade, blue = colour[2] * shade;
        for (size_t k : {size_t(0), size_t(1), size_t(2), size_t(0), size_t(2), size_t(3)}) {
            out[0] = c[k][0], out[1] = c[k][1], out[2] = c[k][2];
            out[3] = uvs[k][0], out[4] = uvs[k][1], out[5] = layer;
            out[6] = red, out[7] = green, out[8] = blue, out[9] = 1.0f;
            out += kHandVertexFloats;
        }
        return out;
    }
#endif
    float* out_;
};

// Two triangles without shared vertices, hence six per quad.
constexpr size_t kQuadFloats = 6 * kHandVertexFloats;

// Room for `quads` more quads at the end of `vertices`, returned as where to write.
float* quads_room(std::vector<float>& vertices, size_t quads) {
    // The position is kept as an index because resize may move the storage; pointers from an
    // earlier call are invalid after this one.
    const size_t at = vertices.size();
    vertices.resize(at + quads * kQuadFloats);
    return vertices.data() + at;
}

// Pixels outside the grid count as clear, so a solid pixel on the border gets its outer side face.
bool mask_solid(const SpriteMask& mask, int row, int column) {
    return row >= 0 && row < 16 && column >= 0 && column < 16 && mask[size_t(row * 16 + column)];
}

// The side quads of a plate: one for each edge between a solid pixel and a clear one.
size_t plate_side_count(const SpriteMask& mask) {
    // Must count exactly what plate_faces adds: too few and the writer runs past its room, too
    // many and zeroed vertices remain. One lone solid pixel gives 4 sides, two next to each other
    // give 6.
    size_t count = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            if (mask[size_t(i * 16 + j)])
                count += size_t(!mask_solid(mask, i, j - 1)) + size_t(!mask_solid(mask, i, j + 1)) +
                         size_t(!mask_solid(mask, i - 1, j)) + size_t(!mask_solid(mask, i + 1, j));
    return count;
}

void plate_faces(std::vector<float>& vertices, const Mat4& m, uint32_t texture, const std::array<float, 3>& colour,
                 const SpriteMask* mask) {
    const float layer = float(texture);
    QuadWriter out(quads_room(vertices, 2 + (mask ? plate_side_count(*mask) : 0)), m);
    out.add({{{0, 1, kPlateFront}, {0, 0, kPlateFront}, {1, 0, kPlateFront}, {1, 1, kPlateFront}}},
                           {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, layer, colour);
    // The corners run the other way round than on the front, so that the normal points along -z.
    out.add({{{1, 1, kPlateBack}, {1, 0, kPlateBack}, {0, 0, kPlateBack}, {0, 1, kPlateBack}}},
                           {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}, layer, colour);
    if (!mask) return;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            if (!(*mask)[size_t(i * 16 + j)]) continue;
            // Row 0 is the top of the image while y points up, hence the 1 - i / 16. Pixel row 0,
            // column 3 spans x 0.1875 to 0.25 and y 0.9375 to 1.
            const float x0 = float(j) / 16, x1 = float(j + 1) / 16;
            const float yt = 1 - float(i) / 16, yb = 1 - float(i + 1) / 16;
            // Side faces take the texture square of their own pixel, so the rim continues its
            // colour.
            const std::array<std::array<float, 2>, 4> uv{{{x0, float(i) / 16}, {x0, float(i + 1) / 16},
                                                          {x1, float(i + 1) / 16}, {x1, float(i) / 16}}};
            if (!mask_solid(*mask, i, j - 1))
                out.add({{{x0, yt, kPlateBack}, {x0, yb, kPlateBack}, {x0, yb, kPlateFront}, {x0, yt, kPlateFront}}},
                                       uv, layer, colour);
            if (!mask_solid(*mask, i, j + 1))
                out.add({{{x1, yt, kPlateFront}, {x1, yb, kPlateFront}, {x1, yb, kPlateBack}, {x1, yt, kPlateBack}}},
                                       uv, layer, colour);
            if (!mask_solid(*mask, i - 1, j))
                out.add({{{x0, yt, kPlateBack}, {x0, yt, kPlateFront}, {x1, yt, kPlateFront}, {x1, yt, kPlateBack}}},
                                       uv, layer, colour);
            if (!mask_solid(*mask, i + 1, j))
                out.add({{{x0, yb, kPlateFront}, {x0, yb, kPlateBack}, {x1, yb, kPlateBack}, {x1, yb, kPlateFront}}},
                                       uv, layer, colour);
        }
}

}  // namespace

HeldItemModel held_item_model_from(const ItemModelTransform& answer) {
    HeldItemModel model;
    model.kind = int32_t(answer.kind);
    model.transform = answer.transform;
    // Without an entry the layers and quads keep their defaults; the kind and the transform are
    // still set.
    if (answer.entry) {
        model.layers = answer.entry->layers;
        model.quads = answer.entry->quads;
    }
    return model;
}

SpriteLayer sprite_layer_from_image(const PngImage& image) {
    SpriteLayer out;
    const uint64_t w = image.width, h = image.height;
    // Dividing instead of multiplying w * h * 4 cannot overflow for huge claimed sizes. An image
    // with fewer pixels than it claims gives the default layer.
    if (w == 0 || h == 0 || image.rgba.size() / 4 / w < h) return out;
    for (uint64_t r = 0; r < 16; ++r)
        for (uint64_t c = 0; c < 16; ++c) {
            // Nearest sampling to 16 x 16: in a 32-pixel-high image row 5 reads row 10, in an
            // 8-pixel-high one row 2.
            const uint64_t source = ((r * h) >> 4) * w + ((c * w) >> 4);
            const size_t target = size_t(r * 16 + c);
            std::copy_n(image.rgba.begin() + ptrdiff_t(source * 4), 4, out.rgba.begin() + ptrdiff_t(target * 4));
            // Alpha 25 still counts as clear, 26 as solid.
            out.mask[target] = out.rgba[target * 4 + 3] >= 26;
        }
    return out;
}

// The sideways sway follows the sine and repeats after a phase of 2; the dip uses an absolute
// cosine and repeats after 1, once per step to either side. Phase 0 with amount 0.1 lowers the
// view by 0.1 without sway, phase 0.5 shifts it 0.05 sideways without a dip.
Mat4 view_bobbing_matrix(float phase, float amount) {
    const float p = finite_or_zero(phase) * kHandPi, a = finite_or_zero(amount);
    Mat4 m = mat4_translation(std::sin(p) * a * 0.5f, -std::abs(std::cos(p) * a), 0);
    mat4_then(m, mat4_rotation_z(std::sin(p) * a * 3.0f));
    mat4_then(m, mat4_rotation_x(std::abs(std::cos(p - 0.2f) * a) * 5.0f));
    return m;
}

Mat4 hand_projection(uint32_t width, uint32_t height) {
    const float f = 1.428148f;
    // A width or height of 0 counts as 1, which avoids a division by zero.
    const float aspect = float(std::max(width, 1u)) / float(std::max(height, 1u));
    Mat4 m{};
    m[0] = f / aspect;
    m[5] = f;
    // With m[11] = -1 the divisor is -z, so a point at z = -0.05 lands at depth -1 and one at z =
    // -100 at depth 1.
    m[10] = -1.0010005f;
    m[11] = -1.0f;
    m[14] = -0.10005002f;
    return m;
}

Mat4 hand_pose_matrix(const HandPose& pose, float pitch, float yaw, bool bare_arm) {
    const float s = finite_unit(pose.swing);
    // The square root makes the swing start fast: sin(q) peaks at a swing of 0.25, while
    // swing_turn, built on the square, peaks near 0.71. Both are 0 at swing 0 and 1, so a swing
    // starts and ends in the rest pose.
    const float q = std::sqrt(s) * kHandPi;
    const float e = 1.0f - finite_unit(pose.hand_height);
    Mat4 m = view_bobbing_matrix(pose.bob_phase, pose.bob_amount);

    const float sway_pitch = finite_or_zero(pitch - pose.trail_pitch);
    // Wraps the yaw difference into -180 up to 180, so that passing from 359 to 0 degrees does not
    // jerk the hand. A difference of 340 becomes 520, then 160, then -20. fmod keeps the sign of
    // its input, hence the correction for negative results.
    float w = std::fmod(finite_or_zero(yaw - pose.trail_yaw) + 180.0f, 360.0f);
    if (w < 0) w += 360.0f;
    w -= 180.0f;
    mat4_then(m, mat4_rotation_x(sway_pitch * 0.1f));
    mat4_then(m, mat4_rotation_y(w * 0.1f));

    const float swing_turn = std::sin(s * s * kHandPi);
    // The bare arm has its own chain and returns before the use animations are looked at.
    if (bare_arm) {
        mat4_then(m, mat4_translation(0.64000005f - 0.3f * std::sin(q), -0.6f + 0.4f * std::sin(2 * q) - 0.6f * e,
                                      -0.71999997f - 0.4f * std::sin(s * kHandPi)));
        mat4_then(m, mat4_rotation_y(45));
        mat4_then(m, mat4_rotation_y(70 * std::sin(q)));
        mat4_then(m, mat4_rotation_z(-20 * swing_turn));
        mat4_then(m, mat4_translation(-1, 3.6f, 3.5f));
        mat4_then(m, mat4_rotation_z(120));
        mat4_then(m, mat4_rotation_x(200));
        mat4_then(m, mat4_rotation_y(-135));
        mat4_then(m, mat4_translation(5.6f, 0, 0));
        return m;
    }

    const Mat4 raised = mat4_translation(0.56f, -0.52f - 0.6f * e, -0.72f);
    const float left = finite_or_zero(pose.use_time_left);
    const float duration = float(pose.use_duration);
    const float used = duration - left;
    switch (pose.use_animation) {
        case kHandNotUsing:
            mat4_then(m, raised);
            mat4_then(m, mat4_translation(-0.4f * std::sin(q), 0.2f * std::sin(2 * q), -0.2f * std::sin(s * kHandPi)));
            // At swing 0 this 45 and the closing -45 cancel out and just the raised position
            // remains.
            mat4_then(m, mat4_rotation_y(45 - 20 * swing_turn));
            mat4_then(m, mat4_rotation_z(-20 * std::sin(q)));
            mat4_then(m, mat4_rotation_x(-80 * std::sin(q)));
            mat4_then(m, mat4_rotation_y(-45));
            break;
        case 0:
        case 1: {
            // A use of no length has nothing left of it: the item is at the mouth.
            const float g = pose.use_duration > 0 ? std::clamp(left / duration, 0.0f, 1.0f) : 0.0f;
            // The high power brings the item to the mouth early: with 0.9 of the time left h is
            // already about 0.94.
            const float h = 1.0f - std::pow(g, 27.0f);
            if (g < 0.8f) mat4_then(m, mat4_translation(0, std::abs(std::cos(left * 0.25f * kHandPi) * 0.1f), 0));
            mat4_then(m, mat4_translation(0.6f * h, -0.5f * h, 0));
            mat4_then(m, mat4_rotation_y(90 * h));
            mat4_then(m, mat4_rotation_x(10 * h));
            mat4_then(m, mat4_rotation_z(30 * h));
            // Here raised comes last, after the turns, unlike in the other cases; transforms do
            // not commute, so the order matters.
            mat4_then(m, raised);
            break;
        }
        case 2: {
            const float p = used / 20.0f;
            // Eases in to full strength at 20 used: at 10, p is 0.5 and the strength 1.25 / 3 =
            // 0.42.
            const float strength = std::min((2 * p + p * p) / 3.0f, 1.0f);
            mat4_then(m, raised);
            mat4_then(m, mat4_translation(-0.2785682f, 0.18344387f, 0.15731531f));
            mat4_then(m, mat4_rotation_x(-13.935f));
            mat4_then(m, mat4_rotation_y(35.3f));
            mat4_then(m, mat4_rotation_z(-9.785f));
            hand_tremble(m, used, strength);
            mat4_then(m, mat4_translation(0, 0, 0.04f * strength));
            mat4_then(m, mat4_scaling(1, 1, 1 + 0.2f * strength));
            mat4_then(m, mat4_rotation_y(-45));
            break;
        }
        case 3: {
            // Grows in a straight line and is full at 10 used.
            const float strength = std::min(used / 10.0f, 1.0f);
            mat4_then(m, raised);
            mat4_then(m, mat4_translation(-0.5f, 0.7f, 0.1f));
            mat4_then(m, mat4_rotation_x(-55));
            mat4_then(m, mat4_rotation_y(35.3f));
            mat4_then(m, mat4_rotation_z(-9.785f));
            hand_tremble(m, used, strength);
            mat4_then(m, mat4_translation(0, 0, 0.2f * strength));
            mat4_then(m, mat4_scaling(1, 1, 1 + 0.2f * strength));
            mat4_then(m, mat4_rotation_y(-45));
            break;
        }
        default: mat4_then(m, raised); break;
    }
    return m;
}

Mat4 display_transform_matrix(const Mat4& matrix, const DisplayTransform& t) {
    Mat4 m = matrix;
    mat4_then(m, mat4_translation(t.translation[0], t.translation[1], t.translation[2]));
    mat4_then(m, mat4_rotation_x(t.rotation[0]));
    mat4_then(m, mat4_rotation_y(t.rotation[1]));
    mat4_then(m, mat4_rotation_z(t.rotation[2]));
    mat4_then(m, mat4_scaling(t.scale[0], t.scale[1], t.scale[2]));
    // Puts the centre of the unit cube at the origin, so that the model turns and scales about its
    // middle.
    mat4_then(m, mat4_translation(-0.5f, -0.5f, -0.5f));
    return m;
}

void item_model_emit_quad(std::vector<float>& vertices, const Mat4& matrix,
                          const std::array<std::array<float, 3>, 4>& corners,
                          const std::array<std::array<float, 2>, 4>& uvs, uint32_t texture,
                          const std::array<float, 3>& colour) {
    // The temporary writer holds the quad until its destructor runs at the end of this statement.
    // The uvs are used as given, not divided by 16 as in item_model_mesh.
    QuadWriter(quads_room(vertices, 1), matrix).add(corners, uvs, float(texture), colour);
}

void item_model_mesh(std::vector<float>& vertices, std::span<const SpriteMask> masks, const Mat4& matrix,
                     const HeldItemModel& model, const std::array<float, 3>& light) {
    if (model.kind != 0 && model.kind != 1) return;
    const Mat4 m = display_transform_matrix(matrix, model.transform);
    const auto lit = [&light](const ItemTint& tint) {
        return std::array<float, 3>{tint[0] * light[0], tint[1] * light[1], tint[2] * light[2]};
    };
    if (model.kind == 1) {
        QuadWriter out(quads_room(vertices, model.quads.size()), m);
        for (const ItemQuad& quad : model.quads) {
            std::array<std::array<float, 2>, 4> uvs;
            // Model uvs count in sixteenths of the texture, so 8 becomes 0.5.
            for (size_t k = 0; k < 4; ++k) uvs[k] = {quad.uvs[k][0] / 16.0f, quad.uvs[k][1] / 16.0f};
            out.add(quad.positions, uvs, float(quad.texture), lit(quad.tint));
        }
        return;
    }
    // A texture number beyond the masks gives a plate with just its front and back. Each layer's
    // writer is gone before the next one resizes the vector.
    for (const ItemLayer& layer : model.layers)
        plate_faces(vertices, m, layer.texture, lit(layer.tint), layer.texture < masks.size() ? &masks[layer.texture] : nullptr);
}

std::array<uint8_t, 4> hand_light_bytes(const std::array<float, 3>& light) {
    std::array<uint8_t, 4> out{0, 0, 0, 255};
    for (size_t i = 0; i < 3; ++i) {
        const float v = light[i] * 255.0f;
        // NaN is replaced first, since clamp would pass it on and its conversion to an integer is
        // undefined. The fraction is dropped: 0.5 gives 127.
        out[i] = uint8_t(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 255.0f));
    }
    return out;
}
