// The 1000-state benchmark grids of the speciation model: T = 298.15 +
// 125 i/9 K (i = 0..9), P = 10 + 290 j/9 bar (j = 0..9), mNaCl = k/3 mol/kg
// (k = 0..9), with mCO2 = 2 mol/kg (the CO2 form) or mCO2 = 0 (the NaCl form).
#pragma once

#include <array>

namespace brine::bench {

struct GridState {
  double T, P, mCO2, mNaCl;
};

inline constexpr int kGridSide = 10;
inline constexpr int kGridSize = kGridSide * kGridSide * kGridSide;

inline std::array<GridState, kGridSize> speciation_grid(double mCO2) {
  std::array<GridState, kGridSize> grid{};
  int n = 0;
  for (int i = 0; i < kGridSide; ++i) {
    for (int j = 0; j < kGridSide; ++j) {
      for (int k = 0; k < kGridSide; ++k) {
        grid[n++] = {298.15 + 125.0 * i / 9, 10 + 290.0 * j / 9, mCO2, k / 3.0};
      }
    }
  }
  return grid;
}

}  // namespace brine::bench
