/*
 * Gathers the solver's molalities into per-thread Pitzer arrays, runs PHRQPITZ on them and
 * scatters the exponentials of the returned logarithms into GAMMA. The same two compile-time maps
 * drive both directions, so a species is read and written under one pairing of slots. The arrays
 * outlive the call, and the next call on the thread overwrites their mapped entries.
 */
#include "thermo/ACTCF.h"

#include <cmath>

#include "thermo/chemical_system.h"
#include "thermo/elementary.h"
#include "thermo/thread_record.h"

namespace brine {

constinit thread_local std::array<double, kNumIonSlots> MION{};
constinit thread_local std::array<double, kNumNeutralSlots> MNEUT{};
constinit thread_local std::array<double, kNumIonSlots> LNGION{};
constinit thread_local std::array<double, kNumNeutralSlots> LNGNEUT{};

namespace {

// Pitzer slot of each aqueous species of the solver, as the positions of the
// two slots in their arrays.
struct SlotMap {
  int solver;
  int pitzer;  // ion or neutral slot
};
template <class Pitzer>
constexpr SlotMap slot_map(SpeciesSlot solver, Pitzer pitzer) {
  return {solver.index(), pitzer.index()};
}

// clang-format off
constexpr std::array<SlotMap, 8> kIonMap = {
    slot_map(kSlotH, kIonH), slot_map(kSlotNa, kIonNa), slot_map(kSlotCa, kIonCa),
    slot_map(kSlotCaHCO3, kIonCaHCO3), slot_map(kSlotOH, kIonOH), slot_map(kSlotCl, kIonCl),
    slot_map(kSlotHCO3, kIonHCO3), slot_map(kSlotCO3, kIonCO3)};
constexpr std::array<SlotMap, 2> kNeutralMap = {
    slot_map(kSlotCO2aq, kNeutCO2), slot_map(kSlotCaCO3aq, kNeutCaCO3)};
// clang-format on

}  // namespace

void ACTCF(int /*MAXDIM*/, const double* CONC, const int* /*CHARGE*/, int /*NSPEC*/, double* GAMMA,
           double& AW) {
  auto& mion = thread_record(MION);
  auto& mneut = thread_record(MNEUT);
  auto& lngion = thread_record(LNGION);
  auto& lngneut = thread_record(LNGNEUT);
  PzData& pz = thread_record(PZDATA);
  // Slots absent from the maps are not written here, so a new species needs a map entry to reach
  // the model.
  for (const SlotMap& s : kIonMap) mion[s.pitzer] = CONC[s.solver];
  for (const SlotMap& s : kNeutralMap) mneut[s.pitzer] = CONC[s.solver];
  // The counts travel through the shared record, not the argument list, so they must be set before
  // PHRQPITZ runs.
  pz.NCAT = kModelNcat;
  pz.NANLAST = kModelNanlast;
  pz.NNEUT = kModelNneut;

  PHRQPITZ(mion.data(), mneut.data(), lngion.data(), lngneut.data(), AW);

  // A logarithm of 0 becomes a coefficient of 1; GAMMA entries outside both maps keep the caller's
  // values.
  for (const SlotMap& s : kIonMap) GAMMA[s.solver] = elem::exp(lngion[s.pitzer]);
  for (const SlotMap& s : kNeutralMap) GAMMA[s.solver] = elem::exp(lngneut[s.pitzer]);
}

}  // namespace brine
