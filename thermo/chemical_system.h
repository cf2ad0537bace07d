// The fixed chemical system of the speciation model: twelve species slots
// (eight aqueous species, calcite, a CO2 gas phase and the spectator ions Na+
// and Cl-), seven mass-action reactions, two mass balances and the charge
// balance, as constant tables.
//
// Slots are numbered from 1 (slots.h): species, reactions and balances;
// arrays hold slot s at position s - 1. Two-dimensional tables are stored
// column by column with leading dimension MAXDIM: element (row r, column c)
// of 0-based positions lies at r + MAXDIM * c (see colmajor()).
//
// Units: molalities and phase amounts in mol/kg H2O; equilibrium constants as
// base-10 logarithms on the molality scale, for the reactions as written below
// (dissociation direction).
#pragma once

#include <array>
#include <cstddef>

#include "thermo/slots.h"

namespace brine {

// Index of element (r, c), both 0-based, of a column-major table with leading
// dimension MAXDIM.
constexpr int colmajor(int r, int c) {
  return r + MAXDIM * c;
}
// Position of element (row r, species slot s) of such a table.
template <class Row>
constexpr int colmajor(Slot<Row> r, SpeciesSlot s) {
  return colmajor(r.index(), s.index());
}
// Length of a MAXDIM x MAXDIM table.
inline constexpr int kTableSize = MAXDIM * MAXDIM;

// Whether the reaction at position r consumes water, which enters its mass
// action through the water activity.
constexpr bool consumes_water(int r) {
  return r == kReacHCO3.index() || r == kReacWater.index();
}

// Charges of the species slots entering the charge balance. Na+ and Cl- hold 0:
// they always have equal molality and lie outside the unknowns.
// clang-format off
inline constexpr std::array<int, MAXDIM> CHARGE = {
  //  H+  OH-  HCO3-  CO3--  CO2aq  Ca++  CaHCO3+  CaCO3aq  calcite  CO2gas  Na+  Cl-
      1,  -1,   -1,    -2,     0,    2,      1,       0,       0,       0,    0,   0};
// clang-format on
static_assert(at(CHARGE, kSlotH) == 1 && at(CHARGE, kSlotOH) == -1 && at(CHARGE, kSlotHCO3) == -1 &&
              at(CHARGE, kSlotCO3) == -2 && at(CHARGE, kSlotCO2aq) == 0 &&
              at(CHARGE, kSlotCa) == 2 && at(CHARGE, kSlotCaHCO3) == 1 &&
              at(CHARGE, kSlotCaCO3aq) == 0);

namespace chemical_system_detail {

template <class Row>
struct TableEntry {
  Slot<Row> row;
  SpeciesSlot slot;
  int value;
};

// Expands a list of nonzero entries into a column-major table.
template <class Row, std::size_t N>
constexpr std::array<int, kTableSize> column_major(const std::array<TableEntry<Row>, N>& entries) {
  std::array<int, kTableSize> table{};
  for (const TableEntry<Row>& e : entries) table[colmajor(e.row, e.slot)] = e.value;
  return table;
}

// Every listed entry is filled in (an initialiser list shorter than the array
// would leave zero entries at the end).
template <class Row, std::size_t N>
constexpr bool all_nonzero(const std::array<TableEntry<Row>, N>& entries) {
  for (const TableEntry<Row>& e : entries)
    if (e.value == 0) return false;
  return true;
}

// Nonzero reaction coefficients: +1 product, -1 reactant.
// clang-format off
inline constexpr std::array<TableEntry<ReactionTable>, 17> kStoichEntries = {{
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
inline constexpr std::array<TableEntry<BalanceTable>, 11> kMbalEntries = {{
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
