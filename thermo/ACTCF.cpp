/*
 * Copies the solver's molalities into Pitzer slots, runs PHRQPITZ and turns the logarithms it
 * returns into plain coefficients. The same two tables drive both directions, so an entry added to
 * one is carried in and back out. The working arrays are per-thread records that stay filled after
 * the call.
 */
#include "thermo/ACTCF.h"

#include <cmath>

#include "thermo/chemical_system.h"
#include "thermo/thread_record.h"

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
  auto& mion = thread_record(MION);
  auto& mneut = thread_record(MNEUT);
  auto& lngion = thread_record(LNGION);
  auto& lngneut = thread_record(LNGNEUT);
  PzData& pz = thread_record(PZDATA);
  // Pitzer slots count from 1, hence the - 1; slots that no table names are not written here.
  for (const SlotMap& s : kIonMap) mion[s.pitzer - 1] = CONC[s.solver];
  for (const SlotMap& s : kNeutralMap) mneut[s.pitzer - 1] = CONC[s.solver];
  pz.NCAT = kModelNcat;
  pz.NANLAST = kModelNanlast;
  pz.NNEUT = kModelNneut;

  PHRQPITZ(mion.data(), mneut.data(), lngion.data(), lngneut.data(), AW);

  // The logarithms are natural, so 0 gives a coefficient of 1. Calcite and CO2 gas are in neither
  // table: their GAMMA entries keep the 1 that EQBRMA sets at entry.
  for (const SlotMap& s : kIonMap) GAMMA[s.solver] = std::exp(lngion[s.pitzer - 1]);
  for (const SlotMap& s : kNeutralMap) GAMMA[s.solver] = std::exp(lngneut[s.pitzer - 1]);
}

}  // namespace brine
