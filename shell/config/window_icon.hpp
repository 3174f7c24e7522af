#pragma once
// The window's icon: 32 × 32 pixels of raw RGBA, the product mark drawn in code so that no
// image file has to travel beside the executable.

#include <cstdint>
#include <vector>

namespace norvane::shell {

inline constexpr int kWindowIconSize = 32;

std::vector<uint8_t> window_icon_rgba();

}  // namespace norvane::shell
