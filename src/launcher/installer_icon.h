// The program's icon as a Windows icon file: the brand mark (a rounded square in the
// accent colour with a dark ring) drawn at seven sizes, each stored as a PNG image.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::vector<uint8_t> zarn_icon_file();
