#include "thermo/ACTCF.h"

#include <cmath>

#include "thermo/chemical_system.h"

namespace brine {

constinit thread_local std::array<double, kNumIonSlots> MION{};
constinit thread_local std::array<double, kNumNeutralSlots> MNEUT{};
constinit thread_local std::array<double, kNumIonSlots> LNGION{};
constinit thread_local std::array<double, kNumNeutralSlots> LNGNEUT{};

namespace {

// Pitzer slot (1-based) of each aqueous species of the solver.
struct SlotMap {
  int solver;  // 0-based solver slot index
  int pitzer;  // 1-based ion or neutral slot
};

// clang-format off
constexpr std::array<SlotMap, 8> kIonMap = {{
    {kSlotH, kIonH}, {kSlotNa, kIonNa}, {kSlotCa, kIonCa}, {kSlotCaHCO3, kIonCaHCO3},
    {kSlotOH, kIonOH}, {kSlotCl, kIonCl}, {kSlotHCO3, kIonHCO3}, {kSlotCO3, kIonCO3}}};
constexpr std::array<SlotMap, 2> kNeutralMap = {{
    {kSlotCO2aq, kNeutCO2}, {kSlotCaCO3aq, kNeutCaCO3}}};
// clang-format on

}  // namespace

void ACTCF(int /*MAXDIM*/, const double* CONC, const int* /*CHARGE*/, int /*NSPEC*/, double* GAMMA,
           double& AW) {
  for (const SlotMap& s : kIonMap) MION[s.pitzer - 1] = CONC[s.solver];
  for (const SlotMap& s : kNeutralMap) MNEUT[s.pitzer - 1] = CONC[s.solver];
  PZDATA.NCAT = kModelNcat;
  PZDATA.NANLAST = kModelNanlast;
  PZDATA.NNEUT = kModelNneut;

  PHRQPITZ(MION.data(), MNEUT.data(), LNGION.data(), LNGNEUT.data(), AW);

  for (const SlotMap& s : kIonMap) GAMMA[s.solver] = std::exp(LNGION[s.pitzer - 1]);
  for (const SlotMap& s : kNeutralMap) GAMMA[s.solver] = std::exp(LNGNEUT[s.pitzer - 1]);
}

}  // namespace brine
