#include "thermo/PITZER_C_params.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "thermo/PITZER_C_water.h"

namespace brine {
namespace {

// A kept value as written: the number and half a unit of its last digit.
struct Written {
  double value;
  double half_unit;
};

Written written(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  const char* dot = std::strchr(text, '.');
  const char* mantissa_end = std::strpbrk(text, "eE");
  if (mantissa_end == nullptr) mantissa_end = text + std::strlen(text);
  const int decimals = dot == nullptr ? 0 : static_cast<int>(mantissa_end - dot - 1);
  const int exponent = *mantissa_end == '\0' ? 0 : std::atoi(mantissa_end + 1);
  return {value, 0.5 * std::pow(10.0, exponent - decimals)};
}

// Agreement with a kept value to the digits written, with a little room for
// the rounding of the written figure itself.
void expect_kept(double got, const char* text) {
  const Written p = written(text);
  EXPECT_NEAR(got, p.value, 1.01 * p.half_unit) << "kept " << text;
}

using TpFunction = double (*)(double, double);

struct State {
  double T;
  double P;
};
constexpr std::array<State, 3> kStates = {{{298.15, 1}, {373.15, 100}, {523.15, 500}}};

// The values of the parameter functions at the three states are values
// computed here and kept to six digits, not tabulated or measured ones: they
// catch a changed coefficient or form, not an error of a correlation itself.
struct TpCase {
  const char* name;
  TpFunction f;
  std::array<const char*, 3> expected;  // at the three states above
};

void check_table(const TpCase* cases, int count) {
  for (int i = 0; i < count; ++i) {
    for (int s = 0; s < 3; ++s) {
      SCOPED_TRACE(testing::Message()
                   << cases[i].name << " at " << kStates[s].T << " K, " << kStates[s].P << " bar");
      expect_kept(cases[i].f(kStates[s].T, kStates[s].P), cases[i].expected[s]);
    }
  }
}

double theta_oh_cl(double T, double) {
  return CTHETA_OH_CL(T);
}
double theta_h_na(double T, double) {
  return CTHETA_H_NA(T);
}
double psi_oh_cl_na(double T, double) {
  return CPSI_OH_CL_NA(T);
}
double psi_h_na_cl(double T, double) {
  return CPSI_H_NA_CL(T);
}
double beta1_na2co3(double T, double) {
  return D7_BETA1_NA2CO3(T);
}
double beta0_nahco3(double T, double) {
  return D7_BETA0_NAHCO3(T);
}

TEST(PitzerParams, NaClAndNaOHAtThreeStates) {
  const TpCase cases[] = {
      {"P_BETA0_NACL", P_BETA0_NACL, {"0.0754429", "0.100434", "0.0824093"}},
      {"P_BETA1_NACL", P_BETA1_NACL, {"0.277031", "0.332647", "0.466660"}},
      {"P_C_NACL", P_C_NACL, {"0.00137270", "-0.00331411", "-0.00409433"}},
      {"P_BETA0_NAOH", P_BETA0_NAOH, {"0.0863776", "0.0846140", "0.0516602"}},
      {"P_BETA1_NAOH", P_BETA1_NAOH, {"0.253024", "0.398485", "0.607815"}},
      {"P_C_NAOH", P_C_NAOH, {"0.00410230", "-6.09443e-05", "-0.00123410"}},
  };
  check_table(cases, std::size(cases));
}

TEST(PitzerParams, MixingAndCarbonateAtThreeStates) {
  const TpCase cases[] = {
      {"CTHETA_OH_CL", theta_oh_cl, {"-0.0550731", "-0.0217972", "0.0161316"}},
      {"CTHETA_H_NA", theta_h_na, {"0.0345381", "0.0372713", "0.0403865"}},
      {"CPSI_OH_CL_NA", psi_oh_cl_na, {"-0.00425385", "-0.00338287", "-0.0123647"}},
      {"CPSI_H_NA_CL", psi_h_na_cl, {"-0.00251105", "-0.00493326", "-0.00769415"}},
      {"D7_BETA0_NA2CO3", D7_BETA0_NA2CO3, {"0.0362598", "0.132370", "0.138342"}},
      {"D7_BETA1_NA2CO3", beta1_na2co3, {"1.50947", "1.60351", "2.63289"}},
      {"D7_C_NA2CO3", D7_C_NA2CO3, {"0.00520384", "-0.0251424", "-0.0201399"}},
      {"D7_BETA0_NAHCO3", beta0_nahco3, {"0.0280140", "0.0618292", "0.0725524"}},
      {"D7_BETA1_NAHCO3", D7_BETA1_NAHCO3, {"0.0439386", "0.117987", "0.200847"}},
      {"CLAMDA_CO2_NAHCO3", CLAMDA_CO2_NAHCO3, {"0.230525", "0.279916", "0.296493"}},
  };
  check_table(cases, std::size(cases));
}

TEST(PitzerParams, CO2AtThreeStates) {
  const TpCase cases[] = {
      {"CLAMDA_CO2_CO2", CLAMDA_CO2_CO2, {"0.0160062", "-0.00520389", "-0.0528348"}},
      {"CLAMDA_CO2_NACL", CLAMDA_CO2_NACL, {"0.132954", "0.122222", "0.164274"}},
      {"ZETA_CO2_NACL", ZETA_CO2_NACL, {"-0.0162533", "-0.0172542", "-0.0251014"}},
  };
  check_table(cases, std::size(cases));
}

TEST(PitzerParams, HClAtThreeStates) {
  // Through the water density of the liquid equation of state (997.459,
  // 962.404 and 842.39 kg/m^3 at the three states).
  const TpCase cases[] = {
      {"H_BETA0_HCL", H_BETA0_HCL, {"0.176858", "0.150487", "0.10463"}},
      {"H_BETA1_HCL", H_BETA1_HCL, {"0.29664", "0.344136", "0.338264"}},
      {"H_C_HCL", H_C_HCL, {"0.000724", "-0.00383", "-0.012938"}},
  };
  check_table(cases, std::size(cases));
}

// Every coefficient slot of a form reaches the result: a unit vector in slot
// k must give exactly the k-th term, which catches swapped or dropped terms
// that the zero-rich coefficient vectors leave unexercised.
TEST(PitzerParams, EachSlotCarriesItsTerm) {
  const double T = 350;
  const double P = 200;
  const double lnT = std::log(T);

  // clang-format off
  const std::array<double, kPpcalTerms> ppcal_terms = {
      1 / T, 1, P, P * P, P * P * P, lnT,
      T, P * T, P * P * T, P * P * P * T,
      T * T, P * T * T, P * P * T * T,
      1 / (T - 227), P / (T - 227), P * P / (T - 227), P * P * P / (T - 227),
      1 / (680 - T), P / (680 - T), P * P / (680 - T), P * P * P / (680 - T)};
  const std::array<double, kPp2calTerms> pp2cal_terms = {
      1, P, 1 / T, P / T, lnT, T, P * T, T * T, P * T * T,
      1 / (T - 227), 1 / (647 - T), P / (647 - T)};
  const std::array<double, kCalpTerms> calp_terms = {
      1, T, 1 / T, lnT, 1 / (T - 263), T * T, 1 / (680 - T), 1 / (T - 227)};
  const std::array<double, kCaluTerms> calu_terms = {
      1, T, 1 / T, 1 / (T - 210), 1 / (647 - T), (T - 443) * (T - 443) * (T - 443) / 3};
  const std::array<double, kCal11Terms> cal11_terms = {
      1, T, 1 / T, T * T, 1 / (630 - T),
      P, P * lnT, P / T, P / (630 - T), P * P / ((630 - T) * (630 - T)), T * std::log(P)};
  // clang-format on

  auto check = [](const char* form, const auto& terms, auto evaluate) {
    for (std::size_t k = 0; k < terms.size(); ++k) {
      std::array<double, std::tuple_size_v<std::decay_t<decltype(terms)>>> unit{};
      unit[k] = 1;
      EXPECT_DOUBLE_EQ(evaluate(unit.data()), terms[k]) << form << " slot " << k + 1;
    }
  };
  check("PPCAL", ppcal_terms, [&](const double* c) { return PPCAL(T, P, c); });
  check("PP2CAL", pp2cal_terms, [&](const double* c) { return PP2CAL(T, P, c); });
  check("CALP", calp_terms, [&](const double* c) { return CALP(T, c); });
  check("CALU", calu_terms, [&](const double* c) { return CALU(T, c); });
  check("CAL11", cal11_terms, [&](const double* c) { return CAL11(T, P, c); });

  const double rho = ROUW(T, P) / 1000;
  const std::array<double, kCalhTerms> calh_terms = {1, std::log(rho / 997), rho - 997, T - 298.15f,
                                                     P - 1};
  check("CALH", calh_terms, [&](const double* c) { return CALH(T, P, c); });
}

// A form evaluated with coefficient c in one slot (1-based) and zeros elsewhere.
template <std::size_t N, typename Form>
double only_slot(int slot, double c, Form evaluate) {
  std::array<double, N> v{};
  v[slot - 1] = c;
  return evaluate(v.data());
}

// A coefficient times a power multiplies the finished power, q (T T) and not
// (q T) T, and a power over a power divides the finished powers. With one
// non-unit coefficient set, the other terms add exact zeros, so the form
// must give that grouping to the last bit.
TEST(PitzerParams, PowerTermsGroupAsWritten) {
  // A state where the two groupings differ in the last bit for every term.
  const double T = 300.14;
  const double P = 421.7;
  const double c = 0.7390851f;
  const double T2 = T * T;
  const double P2 = P * P;
  const double P3 = P * P * P;
  const double dT = T - 443;
  const double d630 = 630 - T;

  auto ppcal = [&](int slot) {
    return only_slot<kPpcalTerms>(slot, c, [&](const double* q) { return PPCAL(T, P, q); });
  };
  auto pp2cal = [&](int slot) {
    return only_slot<kPp2calTerms>(slot, c, [&](const double* r) { return PP2CAL(T, P, r); });
  };
  auto calp = [&](int slot) {
    return only_slot<kCalpTerms>(slot, c, [&](const double* p) { return CALP(T, p); });
  };
  auto calu = [&](int slot) {
    return only_slot<kCaluTerms>(slot, c, [&](const double* s) { return CALU(T, s); });
  };
  auto cal11 = [&](int slot) {
    return only_slot<kCal11Terms>(slot, c, [&](const double* k) { return CAL11(T, P, k); });
  };

  struct Case {
    const char* term;
    double got;
    double expected;
  };
  const Case cases[] = {
      {"PPCAL q4 P^2", ppcal(4), c * P2},
      {"PPCAL q5 P^3", ppcal(5), c * P3},
      {"PPCAL q9 P^2 T", ppcal(9), c * P2 * T},
      {"PPCAL q10 P^3 T", ppcal(10), c * P3 * T},
      {"PPCAL q11 T^2", ppcal(11), c * T2},
      {"PPCAL q12 P T^2", ppcal(12), c * P * T2},
      {"PPCAL q13 P^2 T^2", ppcal(13), c * P2 * T2},
      {"PPCAL q16 P^2/(T - 227)", ppcal(16), c * P2 / (T - 227)},
      {"PPCAL q17 P^3/(T - 227)", ppcal(17), c * P3 / (T - 227)},
      {"PPCAL q20 P^2/(680 - T)", ppcal(20), c * P2 / (680 - T)},
      {"PPCAL q21 P^3/(680 - T)", ppcal(21), c * P3 / (680 - T)},
      {"PP2CAL r8 T^2", pp2cal(8), c * T2},
      {"PP2CAL r9 P T^2", pp2cal(9), c * P * T2},
      {"CALP p6 T^2", calp(6), c * T2},
      {"CALU s6 (T - 443)^3/3", calu(6), c * (dT * dT * dT) / 3},
      {"CAL11 c4 T^2", cal11(4), c * T2},
      {"CAL11 c10 P^2/(630 - T)^2", cal11(10), c * P2 / (d630 * d630)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.got, k.expected) << k.term;
  }
}

TEST(PitzerParams, PressureTermsOfTheCarbonateParameters) {
  // beta1 of NaCl has no pressure coefficients.
  EXPECT_EQ(P_BETA1_NACL(400, 1), P_BETA1_NACL(400, 900));

  // The corrections are added to the temperature form, which is the value at
  // 1 bar exactly: first the linear term in (P - 1), then the quadratic one
  // subtracted, its coefficient times the finished square. At these
  // pressures a square taken last would change the result in the last bit.
  const double T = 373.15;
  struct Case {
    const char* name;
    TpFunction f;
    double P;
    double linear_coefficient;
    double quadratic_coefficient;
  };
  const Case cases[] = {
      {"D7_BETA0_NA2CO3", D7_BETA0_NA2CO3, 385.1, 8.75e-05f, 2.66e-08f},
      {"D7_C_NA2CO3", D7_C_NA2CO3, 385.1, -2.89e-05f, 0},
      {"D7_BETA1_NAHCO3", D7_BETA1_NAHCO3, 672.7, 0.0001634f, 1.39e-07f},
  };
  for (const Case& c : cases) {
    const double dP = c.P - 1;
    EXPECT_EQ(c.f(T, c.P),
              c.f(T, 1) + c.linear_coefficient * dP - c.quadratic_coefficient * (dP * dP) / 2)
        << c.name;
  }

  // The cubic term of beta0 NaHCO3 vanishes at 443 K, leaving s1.
  EXPECT_EQ(D7_BETA0_NAHCO3(443), static_cast<double>(0.0661f));
}

}  // namespace
}  // namespace brine
