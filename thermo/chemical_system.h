// The fixed chemical system of the speciation model: twelve species slots
// (eight aqueous species, calcite, a CO2 gas phase and the spectator ions Na+
// and Cl-), seven mass-action reactions, two mass balances and the charge
// balance, as constant tables.
//
// Slot numbering. The chemistry speaks of slots 1..30 (species, reactions,
// balances). Arrays hold slot s at index s - 1, so every constant named kSlot*,
// kReac*, kBal* below is a 0-based index: kSlotH = 0 is species slot 1,
// kReacCO2gas = 6 is reaction slot 7, kBalCarbon = 0 is balance slot 1.
// Two-dimensional tables are stored column by column with leading dimension
// MAXDIM: element (row r, column c) of 0-based indices lies at r + MAXDIM * c
// (see colmajor()).
//
// Units: molalities and phase amounts in mol/kg H2O; equilibrium constants as
// base-10 logarithms on the molality scale, for the reactions as written below
// (dissociation direction).
#pragma once

#include <array>
#include <cstddef>

namespace brine {

// Capacity of every per-species, per-reaction and per-balance array.
inline constexpr int MAXDIM = 30;
// Unknowns (species slots 1-10) and mass-action reactions.
inline constexpr int NSPEC = 10;
inline constexpr int NREAC = 7;
// Balance rows: the charge balance and the two mass balances.
inline constexpr int NBAL = NSPEC - NREAC;

// Index of element (r, c), both 0-based, of a column-major table with leading
// dimension MAXDIM.
constexpr int colmajor(int r, int c) {
  return r + MAXDIM * c;
}
// Length of a MAXDIM x MAXDIM table.
inline constexpr int kTableSize = MAXDIM * MAXDIM;

// Species slots (0-based index; slot number = index + 1).
inline constexpr int kSlotH = 0;        // slot 1:  H+
inline constexpr int kSlotOH = 1;       // slot 2:  OH-
inline constexpr int kSlotHCO3 = 2;     // slot 3:  HCO3-
inline constexpr int kSlotCO3 = 3;      // slot 4:  CO3--
inline constexpr int kSlotCO2aq = 4;    // slot 5:  CO2(aq)
inline constexpr int kSlotCa = 5;       // slot 6:  Ca++
inline constexpr int kSlotCaHCO3 = 6;   // slot 7:  CaHCO3+
inline constexpr int kSlotCaCO3aq = 7;  // slot 8:  CaCO3(aq)
inline constexpr int kSlotCalcite = 8;  // slot 9:  calcite, amount of solid
inline constexpr int kSlotCO2gas = 9;   // slot 10: CO2 in the gas phase
inline constexpr int kSlotNa = 10;      // slot 11: Na+, spectator set by the driver
inline constexpr int kSlotCl = 11;      // slot 12: Cl-, always equal to Na+
inline constexpr int kNumSpeciesSlots = 12;

// Reaction slots (0-based index; reaction number = index + 1), also the LOGK
// slots. Reactions 1 and 3 consume water, which enters through its activity.
inline constexpr int kReacHCO3 = 0;     // 1: CO2(aq) + H2O = H+ + HCO3-
inline constexpr int kReacCO3 = 1;      // 2: HCO3- = H+ + CO3--
inline constexpr int kReacWater = 2;    // 3: H2O = H+ + OH-
inline constexpr int kReacCaHCO3 = 3;   // 4: CaHCO3+ = Ca++ + HCO3-
inline constexpr int kReacCaCO3aq = 4;  // 5: CaCO3(aq) = Ca++ + CO3--
inline constexpr int kReacCalcite = 5;  // 6: calcite = Ca++ + CO3--
inline constexpr int kReacCO2gas = 6;   // 7: CO2 gas = CO2(aq)
// LOGK slot 8: halite = Na+ + Cl-, used by no reaction row, read only by the
// halite saturation test of the driver.
inline constexpr int kLogKHalite = 7;

// Mass-balance slots (0-based index; balance number = index + 1), also the
// TOTAL slots.
inline constexpr int kBalCarbon = 0;   // 1: total carbon
inline constexpr int kBalCalcium = 1;  // 2: total calcium

// Charges of the species slots entering the charge balance. Na+ and Cl- hold 0:
// they always have equal molality and lie outside the unknowns.
// clang-format off
inline constexpr std::array<int, MAXDIM> CHARGE = {
  //  H+  OH-  HCO3-  CO3--  CO2aq  Ca++  CaHCO3+  CaCO3aq  calcite  CO2gas  Na+  Cl-
      1,  -1,   -1,    -2,     0,    2,      1,       0,       0,       0,    0,   0};
// clang-format on

namespace chemical_system_detail {

struct TableEntry {
  int row;
  int slot;
  int value;
};

// Expands a list of nonzero entries into a column-major table.
template <std::size_t N>
constexpr std::array<int, kTableSize> column_major(const std::array<TableEntry, N>& entries) {
  std::array<int, kTableSize> table{};
  for (const TableEntry& e : entries) table[colmajor(e.row, e.slot)] = e.value;
  return table;
}

// Every listed entry is filled in (an initialiser list shorter than the array
// would leave zero entries at the end).
template <std::size_t N>
constexpr bool all_nonzero(const std::array<TableEntry, N>& entries) {
  for (const TableEntry& e : entries)
    if (e.value == 0) return false;
  return true;
}

// Nonzero reaction coefficients: +1 product, -1 reactant.
// clang-format off
inline constexpr std::array<TableEntry, 17> kStoichEntries = {{
  {kReacHCO3,    kSlotH,       1}, {kReacHCO3,    kSlotHCO3,   1}, {kReacHCO3,    kSlotCO2aq,  -1},
  {kReacCO3,     kSlotH,       1}, {kReacCO3,     kSlotHCO3,  -1}, {kReacCO3,     kSlotCO3,     1},
  {kReacWater,   kSlotH,       1}, {kReacWater,   kSlotOH,     1},
  {kReacCaHCO3,  kSlotHCO3,    1}, {kReacCaHCO3,  kSlotCa,     1}, {kReacCaHCO3,  kSlotCaHCO3, -1},
  {kReacCaCO3aq, kSlotCO3,     1}, {kReacCaCO3aq, kSlotCa,     1}, {kReacCaCO3aq, kSlotCaCO3aq, -1},
  {kReacCalcite, kSlotCO3,     1}, {kReacCalcite, kSlotCa,     1},
  {kReacCO2gas,  kSlotCO2aq,   1},
}};

// Slots counting towards each mass balance (each carbon slot holds one carbon
// atom; the gas slot counts although it lies outside the liquid).
inline constexpr std::array<TableEntry, 11> kMbalEntries = {{
  {kBalCarbon,  kSlotHCO3,    1}, {kBalCarbon,  kSlotCO3,     1}, {kBalCarbon,  kSlotCO2aq,   1},
  {kBalCarbon,  kSlotCaHCO3,  1}, {kBalCarbon,  kSlotCaCO3aq, 1}, {kBalCarbon,  kSlotCalcite, 1},
  {kBalCarbon,  kSlotCO2gas,  1},
  {kBalCalcium, kSlotCa,      1}, {kBalCalcium, kSlotCaHCO3,  1}, {kBalCalcium, kSlotCaCO3aq, 1},
  {kBalCalcium, kSlotCalcite, 1},
}};
// clang-format on
static_assert(all_nonzero(kStoichEntries) && all_nonzero(kMbalEntries));

}  // namespace chemical_system_detail

// STOICH(r, s): coefficient of species slot s in reaction r, column-major,
// leading dimension MAXDIM.
inline constexpr std::array<int, kTableSize> STOICH =
    chemical_system_detail::column_major(chemical_system_detail::kStoichEntries);

// MBAL(b, s): 1 when species slot s counts towards mass balance b, else 0;
// column-major, leading dimension MAXDIM.
inline constexpr std::array<int, kTableSize> MBAL =
    chemical_system_detail::column_major(chemical_system_detail::kMbalEntries);

// Every reaction conserves charge.
static_assert([] {
  for (int r = 0; r < NREAC; ++r) {
    int charge = 0;
    for (int s = 0; s < NSPEC; ++s) charge += STOICH[colmajor(r, s)] * CHARGE[s];
    if (charge != 0) return false;
  }
  return true;
}());

// Start values of CONC for the unknowns (slots 1-10), mol/kg H2O.
// clang-format off
inline constexpr auto kConcStart = std::to_array<double>({
  //  H+    OH-   HCO3-  CO3--  CO2aq  Ca++   CaHCO3+  CaCO3aq  calcite  CO2gas
      1e-7, 1e-7, 0.01,  1e-5,  0.01,  0.001, 0.001,   1e-6,    0.01,    0.01});
// clang-format on
static_assert(kConcStart.size() == NSPEC);

}  // namespace brine
