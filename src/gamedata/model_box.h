// An axis-aligned box in block units: what collision and outline shapes are made of.
#pragma once

struct ModelBox {
    float min_x = 0, min_y = 0, min_z = 0;
    float max_x = 0, max_y = 0, max_z = 0;
    friend bool operator==(const ModelBox&, const ModelBox&) = default;
};
