// PHRQPITZ: the parameter tables of the Pitzer record for the temperature and
// pressure of the speciation call, kept per thread while they stay the same,
// then the Pitzer equations.
#include <array>
#include <cmath>

#include "thermo/PITZER_C.h"
#include "thermo/PITZER_C_internal.h"
#include "thermo/PITZER_C_params.h"
#include "thermo/elementary.h"
#include "thermo/thread_record.h"

namespace brine {

namespace {

using pitzer_detail::TpKey;

// The parameter tables the set-up fills.
enum class Table { kCapar, kTheta, kPsi, kLamdaIon, kLamdaNn };

// One entry the set-up writes: its table, its storage position, its value,
// and where it lives in this thread's PZDATA (the memo is per thread too).
struct TableEntry {
  Table table;
  int position;
  double value;
  double* target;
};

// Entries the set-up writes: 19 cation-anion parameters, 7 theta and 8 psi
// entries with their mirrors, 1 neutral-neutral and 5 ion-neutral lambdas.
constexpr int kNumSetupEntries = 19 + 2 * 7 + 2 * 8 + 1 + 5;

// Every set-up entry depends on T and P only, and ACTCF runs the set-up
// before each of the hundreds of activity updates of one speciation call.
// The entries of the last state are kept here, with the state, and only
// recomputed when T or P differ. They are kept apart from PZDATA and stored
// into it on every call, so an entry someone changed in PZDATA between two
// calls is set again exactly as a fresh set-up would set it.
struct SetupMemo {
  TpKey state;
  int count;
  std::array<TableEntry, kNumSetupEntries> entries;
};
constinit thread_local SetupMemo setup_memo{};

// Appends an entry to the memo; the bound is the exact count above.
void record(Table table, int position, double value) {
  SetupMemo& memo = setup_memo;
  if (memo.count < kNumSetupEntries) memo.entries[memo.count++] = {table, position, value, nullptr};
}

// Where the set-up puts its entries: the memo, or (for derivatives) a
// ModelParameters record. Each like-sign entry goes with its mirror, each
// triple entry with both orders of its first two slots.
struct MemoSink {
  void capar(PairSlot k, IonSlot c, IonSlot a, double value) {
    record(Table::kCapar, capar_index(k, c, a), value);
  }
  void theta(IonSlot i, IonSlot j, double value) {
    record(Table::kTheta, theta_index(i, j), value);
    record(Table::kTheta, theta_index(j, i), value);
  }
  void psi(IonSlot i, IonSlot j, IonSlot k, double value) {
    record(Table::kPsi, psi_index(i, j, k), value);
    record(Table::kPsi, psi_index(j, i, k), value);
  }
  void lamda_ion(IonSlot i, NeutralSlot n, double value) {
    record(Table::kLamdaIon, lamda_ion_index(i, n), value);
  }
  void lamda_nn(NeutralSlot n, NeutralSlot n2, double value) {
    record(Table::kLamdaNn, lamda_nn_index(n, n2), value);
  }
};

double* table_data(Table table) {
  switch (table) {
    case Table::kCapar:
      return PZDATA.CAPAR.data();
    case Table::kTheta:
      return PZDATA.THETA_TAB.data();
    case Table::kPsi:
      return PZDATA.PSI_TAB.data();
    case Table::kLamdaIon:
      return PZDATA.LAMDA_ION.data();
    case Table::kLamdaNn:
      return PZDATA.LAMDA_NN.data();
  }
  return PZDATA.CAPAR.data();
}

// Lane of a model ion (0..3 among the cations or among the anions).
int lane(IonSlot i) {
  return i.number < kFirstAnionSlot ? i.index() : i.number - kFirstAnionSlot;
}

struct ParametersSink {
  pitzer_detail::ModelParameters& p;
  void capar(PairSlot k, IonSlot c, IonSlot a, const TPDual& value) {
    p.capar[k.index()][lane(c)][lane(a)] = value;
  }
  void theta(IonSlot i, IonSlot j, const TPDual& value) {
    auto& t = i.number < kFirstAnionSlot ? p.theta_c : p.theta_a;
    t[lane(i)][lane(j)] = t[lane(j)][lane(i)] = value;
  }
  void psi(IonSlot i, IonSlot j, IonSlot k, const TPDual& value) {
    auto& t = i.number < kFirstAnionSlot ? p.psi_c : p.psi_a;
    t[lane(i)][lane(j)][lane(k)] = t[lane(j)][lane(i)][lane(k)] = value;
  }
  void lamda_ion(IonSlot i, NeutralSlot n, const TPDual& value) {
    auto& t = i.number < kFirstAnionSlot ? p.lamda_c : p.lamda_a;
    t[lane(i)][n.index()] = value;
  }
  void lamda_nn(NeutralSlot n, NeutralSlot n2, const TPDual& value) {
    p.lamda_nn[n.index()][n2.index()] = value;
  }
};

// Every parameter of the model at T (K), P (bar) into the sink, in the
// set-up's order.
template <class S, class Sink>
void setup_entries(const S& T, const S& P, Sink&& set) {
  set.capar(kParBeta0, kIonH, kIonCl, H_BETA0_HCL(T, P));
  set.capar(kParBeta1, kIonH, kIonCl, H_BETA1_HCL(T, P));
  set.capar(kParCphi, kIonH, kIonCl, H_C_HCL(T, P));
  set.capar(kParBeta0, kIonNa, kIonOH, P_BETA0_NAOH(T, P));
  set.capar(kParBeta1, kIonNa, kIonOH, P_BETA1_NAOH(T, P));
  set.capar(kParCphi, kIonNa, kIonOH, P_C_NAOH(T, P));
  set.capar(kParBeta0, kIonNa, kIonCl, P_BETA0_NACL(T, P));
  set.capar(kParBeta1, kIonNa, kIonCl, P_BETA1_NACL(T, P));
  set.capar(kParCphi, kIonNa, kIonCl, P_C_NACL(T, P));
  set.capar(kParBeta0, kIonNa, kIonHCO3, D7_BETA0_NAHCO3(T));
  set.capar(kParBeta1, kIonNa, kIonHCO3, D7_BETA1_NAHCO3(T, P));
  set.capar(kParBeta0, kIonNa, kIonCO3, D7_BETA0_NA2CO3(T, P));
  set.capar(kParBeta1, kIonNa, kIonCO3, D7_BETA1_NA2CO3(T));
  set.capar(kParCphi, kIonNa, kIonCO3, D7_C_NA2CO3(T, P));

  // Constant mixing parameters are single-precision literals: keep their f.
  set.theta(kIonH, kIonNa, CTHETA_H_NA(T));
  set.theta(kIonOH, kIonCl, CTHETA_OH_CL(T));
  set.theta(kIonOH, kIonCO3, 0.1f);
  set.theta(kIonCl, kIonHCO3, 0.0359f);
  set.theta(kIonCl, kIonCO3, -0.053f);
  set.theta(kIonHCO3, kIonCO3, -0.04f);
  set.psi(kIonH, kIonNa, kIonCl, CPSI_H_NA_CL(T));
  set.psi(kIonOH, kIonCl, kIonNa, CPSI_OH_CL_NA(T));
  set.psi(kIonOH, kIonCO3, kIonNa, -0.017f);
  set.psi(kIonCl, kIonHCO3, kIonNa, -0.0143f);
  set.psi(kIonCl, kIonCO3, kIonNa, 0.016f);
  set.psi(kIonHCO3, kIonCO3, kIonNa, 0.002f);

  set.lamda_nn(kNeutCO2, kNeutCO2, CLAMDA_CO2_CO2(T, P));
  set.lamda_ion(kIonNa, kNeutCO2, CLAMDA_CO2_NACL(T, P));
  // The CO2-NaHCO3 parameter is held in single precision before the CO2-Na+
  // part is taken off.
  const S lamda_co2_nahco3 = math::single(CLAMDA_CO2_NAHCO3(T, P));
  const S lamda_co2_hco3 = lamda_co2_nahco3 - CLAMDA_CO2_NACL(T, P);
  set.lamda_ion(kIonHCO3, kNeutCO2, lamda_co2_hco3);
  set.lamda_ion(kIonCO3, kNeutCO2, 2.0 * lamda_co2_hco3);

  // Calcium parameters; literals with f are single precision, the others
  // double.
  const S T2 = T * T;
  const S ln_t = math::log(T);
  const S ln_p = math::log(P);
  set.capar(kParBeta0, kIonCa, kIonOH, 415.172956 / T + 0.000264073944 * T - 1.58105653);
  set.capar(kParBeta1, kIonCa, kIonOH, -0.2303);
  set.theta(kIonH, kIonCa, 0.0968627332);
  set.capar(kParBeta0, kIonCa, kIonCl,
            -94.1895832 - 0.0404750026 * T + 1.51488122e-05 * T2 + 2345.50368 / T +
                17.09123 * ln_t - 0.922885841 / (T - 263.0) - 1.39082 / (680.0 - T));
  set.capar(kParBeta1, kIonCa, kIonCl, 3.4787 - 0.015417 * T + 3.1791e-05 * T2);
  set.capar(kParCphi, kIonCa, kIonCl,
            32.6893481 + 0.0162582998 * T - 7.54729427e-06 * T2 - 743.005497 / T -
                6.0394576 * ln_t + 0.167495317 / (T - 263.0) + 13.0474876 / (680.0 - T));
  set.psi(kIonH, kIonCa, kIonCl,
          19.8167378 / T + 0.00010808488 * T - 0.208407649 + 0.017166292 * ln_t);
  set.psi(kIonOH, kIonCl, kIonCa, 98.1979279 / T + 0.00151968273 * T - 0.820291449);
  set.lamda_ion(kIonCa, kNeutCO2,
                0.008479439 * T - 6.8137317f - 6.716511f / (T - 210.0) + 517.21408 / (P + 100.0) +
                    0.001169219 * T * ln_p + (P - 75.0) * 0.0010811 * 0.001744 * T * ln_p);
  set.lamda_ion(kIonCaHCO3, kNeutCO2,
                1.3230021f - 0.001169756 * T - 10.5650328 / (T - 210.0) - 103.85163 / (P + 100.0) -
                    9.67235e-05 * T * ln_p - (P - 75.0) * 0.0010811 * 2.15e-05 * T * ln_p);
}

// Evaluates every parameter of the model at T (K), P (bar) into the memo.
void evaluate_setup(double T, double P) {
  setup_memo.count = 0;
  setup_entries(T, P, MemoSink{});
}

}  // namespace

void pitzer_detail::model_parameters(const TPDual& T, const TPDual& P, ModelParameters& params) {
  params = ModelParameters{};
  setup_entries(T, P, ParametersSink{params});
}

void PHRQPITZ(const double* MION, const double* MNEUT, double* LNGION, double* LNGNEUT,
              double& AW) {
  const double T = TP_STATE.T;
  const double P = TP_STATE.P;
  SetupMemo& memo = thread_record(setup_memo);
  if (memo.state.update(T, P)) {
    evaluate_setup(T, P);
    for (int e = 0; e < memo.count; ++e) {
      TableEntry& entry = memo.entries[e];
      entry.target = table_data(entry.table) + entry.position;
    }
  }
  if (memo.count == kNumSetupEntries) {
    // The full set, in a loop of fixed length that the compiler lays out.
#pragma GCC unroll 64
    for (int e = 0; e < kNumSetupEntries; ++e) *memo.entries[e].target = memo.entries[e].value;
  } else {
    for (int e = 0; e < memo.count; ++e) *memo.entries[e].target = memo.entries[e].value;
  }

  PITZER(MION, MNEUT, LNGION, LNGNEUT, AW);
}

}  // namespace brine
