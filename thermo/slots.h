// Slot numbers of the speciation model, counted from 1 as its tables count
// them: the species, reactions and balances of the chemical system
// (chemical_system.h) and the ion, neutral and pair-parameter slots of the
// Pitzer model (PITZER_C.h), with the capacities of their tables.
//
// A named slot is a Slot, not an int: it indexes no array by itself, so slot
// 1 cannot be read as position 1 of a 0-based array. Arrays hold slot n at
// position n - 1; at(array, slot) reads or writes it, and Slot::index() is
// that position for a loop or a column-major subscript: the one place that
// takes the 1 off. Loop counters over a whole array are positions (plain
// ints from 0) in the solver, and slot numbers (plain ints from 1) in the
// Pitzer equations, whose table subscripts take the 1 off themselves.
#pragma once

#include <array>
#include <cstddef>

namespace brine {

template <class Table>
struct Slot {
  int number;  // from 1

  // Position of the slot in an array that holds slot 1 at position 0.
  constexpr int index() const { return number - 1; }
  friend constexpr bool operator==(Slot, Slot) = default;
};

// The tables the slots number.
struct SpeciesTable;   // CONC, GAMMA, CHARGE
struct ReactionTable;  // rows of STOICH, LOGK
struct BalanceTable;   // rows of MBAL, TOTAL
struct IonTable;       // Pitzer ion molalities and ln gamma, ZION
struct NeutralTable;   // Pitzer neutral molalities and ln gamma
struct PairTable;      // the parameters of a cation-anion pair (CAPAR)
using SpeciesSlot = Slot<SpeciesTable>;
using ReactionSlot = Slot<ReactionTable>;
using BalanceSlot = Slot<BalanceTable>;
using IonSlot = Slot<IonTable>;
using NeutralSlot = Slot<NeutralTable>;
using PairSlot = Slot<PairTable>;

// Entry `slot` of an array that holds slot 1 at position 0.
template <class T, class Table>
constexpr T& at(T* array, Slot<Table> slot) {
  return array[slot.index()];
}
template <class T, std::size_t N, class Table>
constexpr T& at(std::array<T, N>& array, Slot<Table> slot) {
  return array[slot.index()];
}
template <class T, std::size_t N, class Table>
constexpr const T& at(const std::array<T, N>& array, Slot<Table> slot) {
  return array[slot.index()];
}

// Chemical system. Capacity of every per-species, per-reaction and
// per-balance array; unknowns (species slots 1-10) and mass-action reactions.
inline constexpr int MAXDIM = 30;
inline constexpr int NSPEC = 10;
inline constexpr int NREAC = 7;
// Balance rows: the charge balance and the two mass balances.
inline constexpr int NBAL = NSPEC - NREAC;
// Species slots with a species: the unknowns and the two spectator ions.
inline constexpr int kNumSpeciesSlots = 12;

// Species slots.
inline constexpr SpeciesSlot kSlotH{1};        // H+
inline constexpr SpeciesSlot kSlotOH{2};       // OH-
inline constexpr SpeciesSlot kSlotHCO3{3};     // HCO3-
inline constexpr SpeciesSlot kSlotCO3{4};      // CO3--
inline constexpr SpeciesSlot kSlotCO2aq{5};    // CO2(aq)
inline constexpr SpeciesSlot kSlotCa{6};       // Ca++
inline constexpr SpeciesSlot kSlotCaHCO3{7};   // CaHCO3+
inline constexpr SpeciesSlot kSlotCaCO3aq{8};  // CaCO3(aq)
inline constexpr SpeciesSlot kSlotCalcite{9};  // calcite, amount of solid
inline constexpr SpeciesSlot kSlotCO2gas{10};  // CO2 in the gas phase
inline constexpr SpeciesSlot kSlotNa{11};      // Na+, spectator set by the driver
inline constexpr SpeciesSlot kSlotCl{12};      // Cl-, always equal to Na+
static_assert(kSlotCO2gas.number == NSPEC && kSlotCl.number == kNumSpeciesSlots);

// Reaction slots, also the LOGK slots. Reactions 1 and 3 consume water, which
// enters through its activity.
inline constexpr ReactionSlot kReacHCO3{1};     // CO2(aq) + H2O = H+ + HCO3-
inline constexpr ReactionSlot kReacCO3{2};      // HCO3- = H+ + CO3--
inline constexpr ReactionSlot kReacWater{3};    // H2O = H+ + OH-
inline constexpr ReactionSlot kReacCaHCO3{4};   // CaHCO3+ = Ca++ + HCO3-
inline constexpr ReactionSlot kReacCaCO3aq{5};  // CaCO3(aq) = Ca++ + CO3--
inline constexpr ReactionSlot kReacCalcite{6};  // calcite = Ca++ + CO3--
inline constexpr ReactionSlot kReacCO2gas{7};   // CO2 gas = CO2(aq)
// LOGK slot 8: halite = Na+ + Cl-, used by no reaction row, read only by the
// halite saturation test of the driver.
inline constexpr ReactionSlot kLogKHalite{8};
static_assert(kReacCO2gas.number == NREAC && kLogKHalite.number <= MAXDIM);

// Mass-balance slots, also the TOTAL slots.
inline constexpr BalanceSlot kBalCarbon{1};   // total carbon
inline constexpr BalanceSlot kBalCalcium{2};  // total calcium
static_assert(kBalCalcium.number == NBAL - 1);

// Pitzer model. Ion slots 1..40: cations 1..20, anions 21..40. Neutral slots
// 1..20.
inline constexpr int kNumIonSlots = 40;
inline constexpr int kNumCationSlots = 20;
inline constexpr int kFirstAnionSlot = 21;
inline constexpr int kNumAnionSlots = kNumIonSlots - kNumCationSlots;
inline constexpr int kNumNeutralSlots = 20;
// Cation-anion parameters per pair: beta(0), beta(1), beta(2), C^phi.
inline constexpr int kNumPairParams = 4;
inline constexpr PairSlot kParBeta0{1};
inline constexpr PairSlot kParBeta1{2};
inline constexpr PairSlot kParBeta2{3};
inline constexpr PairSlot kParCphi{4};
static_assert(kParCphi.number == kNumPairParams);

// Ion and neutral slots of the species of the speciation model, and the slot
// counts that go with them.
inline constexpr IonSlot kIonH{1};
inline constexpr IonSlot kIonNa{2};
inline constexpr IonSlot kIonCa{3};
inline constexpr IonSlot kIonCaHCO3{4};
inline constexpr IonSlot kIonOH{kFirstAnionSlot};
inline constexpr IonSlot kIonCl{kFirstAnionSlot + 1};
inline constexpr IonSlot kIonHCO3{kFirstAnionSlot + 2};
inline constexpr IonSlot kIonCO3{kFirstAnionSlot + 3};
inline constexpr NeutralSlot kNeutCO2{1};
inline constexpr NeutralSlot kNeutCaCO3{2};
inline constexpr int kModelNcat = kIonCaHCO3.number;
inline constexpr int kModelNanlast = kIonCO3.number;
inline constexpr int kModelNneut = kNeutCaCO3.number;
static_assert(kModelNcat <= kNumCationSlots && kModelNanlast <= kNumIonSlots &&
              kModelNneut <= kNumNeutralSlots);

}  // namespace brine
