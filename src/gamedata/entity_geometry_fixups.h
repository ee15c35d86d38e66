// Per-layer corrections laid over converted model text: values our layers are drawn
// with that the vendor's geometry does not carry (a part's own scale, a pivot its
// geometry puts elsewhere, a rest turn its animations hold). Each one names a layer,
// a part, a field and the value; nothing else of the layer changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class FixupField : uint8_t { Pivot, Rotation, Scale };

inline constexpr int kFixupAllAxes = -1;

struct LayerFixup {
    std::string_view layer;  // "allay#main"
    // The part's name, preceded by the names of its nearest ancestors where the name
    // alone is not enough, '/'-separated: "root/root" is a part "root" whose parent is
    // a "root"; "box0" is every part of that name.
    std::string_view part;
    FixupField field = FixupField::Pivot;
    int axis = kFixupAllAxes;  // 0 x, 1 y, 2 z, or every axis
    double value = 0;          // model units for a pivot, radians for a rotation, a factor for a scale
};

// The fix-ups every converted layer gets.
std::span<const LayerFixup> layer_fixups_builtin();

struct FixedModelText {
    std::string text;
    // Fix-ups whose layer is in the text but lacks the part: a geometry that changed
    // shape, so the layer may look wrong.
    std::vector<const LayerFixup*> missed;
};

// Sets the named fields on every "p" line of the text's layers that a fix-up names;
// every other line is kept byte for byte. Layers the text does not hold are no miss:
// they are stand-ins, which need no correction.
FixedModelText layer_fixups_apply(std::string_view text, std::span<const LayerFixup> fixups);
