// Saturation pressure of water, CO2 equation of state and fugacity, and the
// solubility of CO2 in NaCl-CaCl2 brines.
#pragma once

namespace brine {

// Saturation (vapour) pressure of pure water in bar at T (K), from the
// IAPWS-IF97 saturation-pressure equation. Returns NaN where the equation is
// undefined: at T = n10 (about 650.175 K) and where the square root's argument
// is negative (about 704.8-807.7 K). Elsewhere the equation is evaluated as
// written, also outside its range of validity (273.15-647.096 K).
double CPSAT(double T);

}  // namespace brine
