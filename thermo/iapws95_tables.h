// Coefficients of the IAPWS-95 formulation (IAPWS Formulation 1995 for the
// Thermodynamic Properties of Ordinary Water Substance for General and
// Scientific Use): the residual part and the ideal-gas terms of the heat
// capacity. Every coefficient is a double-precision literal with the digits
// as published; none carries an f.
#pragma once

#include <array>

namespace brine::iapws95_tables {

// IAPWS-95 residual part, Table 2: polynomial terms i = 1..7.
struct PolynomialTerm {
  double d;
  double t;
  double n;
};
// clang-format off
inline constexpr auto kPolynomial = std::to_array<PolynomialTerm>({
    {1, -0.5, 0.12533547935523e-1},    // 1
    {1, 0.875, 0.78957634722828e1},    // 2
    {1, 1, -0.87803203303561e1},       // 3
    {2, 0.5, 0.31802509345418},        // 4
    {2, 0.75, -0.26145533859358},      // 5
    {3, 0.375, -0.78199751687981e-2},  // 6
    {4, 1, 0.88089493102134e-2},       // 7
});
// clang-format on
static_assert(kPolynomial.size() == 7);

// IAPWS-95 residual part, Table 2: exponential terms i = 8..51.
struct ExponentialTerm {
  double c;
  double d;
  double t;
  double n;
};
// clang-format off
inline constexpr auto kExponential = std::to_array<ExponentialTerm>({
    {1, 1, 4, -0.66856572307965},      // 8
    {1, 1, 6, 0.20433810950965},       // 9
    {1, 1, 12, -0.66212605039687e-4},  // 10
    {1, 2, 1, -0.19232721156002},      // 11
    {1, 2, 5, -0.25709043003438},      // 12
    {1, 3, 4, 0.16074868486251},       // 13
    {1, 4, 2, -0.40092828925807e-1},   // 14
    {1, 4, 13, 0.39343422603254e-6},   // 15
    {1, 5, 9, -0.75941377088144e-5},   // 16
    {1, 7, 3, 0.56250979351888e-3},    // 17
    {1, 9, 4, -0.15608652257135e-4},   // 18
    {1, 10, 11, 0.11537996422951e-8},  // 19
    {1, 11, 4, 0.36582165144204e-6},   // 20
    {1, 13, 13, -0.13251180074668e-11},  // 21
    {1, 15, 1, -0.62639586912454e-9},  // 22
    {2, 1, 7, -0.10793600908932},      // 23
    {2, 2, 1, 0.17611491008752e-1},    // 24
    {2, 2, 9, 0.22132295167546},       // 25
    {2, 2, 10, -0.40247669763528},     // 26
    {2, 3, 10, 0.58083399985759},      // 27
    {2, 4, 3, 0.49969146990806e-2},    // 28
    {2, 4, 7, -0.31358700712549e-1},   // 29
    {2, 4, 10, -0.74315929710341},     // 30
    {2, 5, 10, 0.47807329915480},      // 31
    {2, 6, 6, 0.20527940895948e-1},    // 32
    {2, 6, 10, -0.13636435110343},     // 33
    {2, 7, 10, 0.14180634400617e-1},   // 34
    {2, 9, 1, 0.83326504880713e-2},    // 35
    {2, 9, 2, -0.29052336009585e-1},   // 36
    {2, 9, 3, 0.38615085574206e-1},    // 37
    {2, 9, 4, -0.20393486513704e-1},   // 38
    {2, 9, 8, -0.16554050063734e-2},   // 39
    {2, 10, 6, 0.19955571979541e-2},   // 40
    {2, 10, 9, 0.15870308324157e-3},   // 41
    {2, 12, 8, -0.16388568342530e-4},  // 42
    {3, 3, 16, 0.43613615723811e-1},   // 43
    {3, 4, 22, 0.34994005463765e-1},   // 44
    {3, 4, 23, -0.76788197844621e-1},  // 45
    {3, 5, 23, 0.22446277332006e-1},   // 46
    {4, 14, 10, -0.62689710414685e-4},  // 47
    {6, 3, 50, -0.55711118565645e-9},  // 48
    {6, 6, 44, -0.19905718354408},     // 49
    {6, 6, 46, 0.31777497330738},      // 50
    {6, 6, 50, -0.11841182425981},     // 51
});
// clang-format on
static_assert(kExponential.size() == 44);

// IAPWS-95 residual part, Table 2: Gaussian bell-shaped terms i = 52..54.
struct GaussianTerm {
  double d;
  double t;
  double n;
  double alpha;
  double beta;
  double gamma;
  double epsilon;
};
// clang-format off
inline constexpr auto kGaussian = std::to_array<GaussianTerm>({
    {3, 0, -0.31306260323435e2, 20, 150, 1.21, 1},  // 52
    {3, 1, 0.31546140237781e2, 20, 150, 1.21, 1},   // 53
    {3, 4, -0.25213154341695e4, 20, 250, 1.25, 1},  // 54
});
// clang-format on
static_assert(kGaussian.size() == 3);

// IAPWS-95 residual part, Table 2: non-analytic terms i = 55..56.
struct NonAnalyticTerm {
  double a;
  double b;
  double B;
  double n;
  double C;
  double D;
  double A;
  double beta;
};
// clang-format off
inline constexpr auto kNonAnalytic = std::to_array<NonAnalyticTerm>({
    {3.5, 0.85, 0.2, -0.14874640856724, 28, 700, 0.32, 0.3},  // 55
    {3.5, 0.95, 0.2, 0.31806110878444, 32, 800, 0.32, 0.3},   // 56
});
// clang-format on
static_assert(kNonAnalytic.size() == 2);

// IAPWS-95 ideal-gas part, Table 1: n°3 and the Planck-Einstein terms
// i = 4..8 (n°i, gamma°i). n°1 and n°2 do not enter the heat capacity.
inline constexpr double kIdealN3 = 3.00632;
struct PlanckEinsteinTerm {
  double n;
  double gamma;
};
// clang-format off
inline constexpr auto kPlanckEinstein = std::to_array<PlanckEinsteinTerm>({
    {0.012436, 1.28728967},  // 4
    {0.97315, 3.53734222},   // 5
    {1.27950, 7.74073708},   // 6
    {0.96956, 9.24437796},   // 7
    {0.24873, 27.5075105},   // 8
});
// clang-format on
static_assert(kPlanckEinstein.size() == 5);

}  // namespace brine::iapws95_tables
