#include "render/mesh_connectivity.h"

#include "render/mesh_blocks.h"
#include "world/chunk.h"

SectionConnectivity section_connectivity_of(const std::array<uint8_t, 4096>& classes) {
    std::array<uint8_t, 4096> visited{};
    std::array<uint16_t, 4096> stack;
    SectionConnectivity mask = 0;
    for (uint32_t start = 0; start < 4096; ++start) {
        if (visited[start] || classes[start] == kClassOpaque) continue;
        visited[start] = 1;
        size_t top = 0;
        stack[top++] = static_cast<uint16_t>(start);
        uint32_t faces = 0;
        while (top > 0) {
            const uint32_t k = stack[--top];
            const uint32_t x = k & 15, y = k >> 8, z = (k >> 4) & 15;
            faces |= (x == 0) << 0 | (x == 15) << 1 | (y == 0) << 2 | (y == 15) << 3 | (z == 0) << 4 |
                     (z == 15) << 5;
            const auto visit = [&](uint32_t n) {
                if (visited[n] || classes[n] == kClassOpaque) return;
                visited[n] = 1;
                stack[top++] = static_cast<uint16_t>(n);
            };
            if (x > 0) visit(k - 1);
            if (x < 15) visit(k + 1);
            if (y > 0) visit(k - 256);
            if (y < 15) visit(k + 256);
            if (z > 0) visit(k - 16);
            if (z < 15) visit(k + 16);
        }
        for (uint32_t i = 0; i < 6; ++i) {
            if (!(faces >> i & 1)) continue;
            for (uint32_t j = 0; j < 6; ++j)
                if (faces >> j & 1) mask |= SectionConnectivity{1} << (6 * i + j);
        }
        if (mask == connectivity_all_joined) break;
    }
    return mask;
}

SectionConnectivity section_connectivity_fill(const MeshScratch& scratch) {
    std::array<uint8_t, 4096> classes;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x)
                classes[section_cell_index(x, y, z)] = scratch.classes[padded_interior(x, y, z)];
    return section_connectivity_of(classes);
}
