/*
 * Supplies the fixed numbers of a gas equation of state: the coefficients and exponents of its 58
 * terms, the parameters of the pure components and the corrections for pairs of them. The pure and
 * pair parameters describe a mixture, and the terms turn that description into coefficients for
 * one temperature. Rows are known by position alone, so their order is part of the data. The term
 * table is split by index into a virial part and a density part, which overlap in terms 13 to 18.
 */
#pragma once

#include "gasprops/GasComposition.h"

/// \file
/// The tables of the detail method of AGA Report No. 8 (1994), with the report's own symbols.

namespace qd::aga8 {

/// The parameter that multiplies a term: the one of the report's switches g, q, f, s and w that is 1.
enum class Factor { None, Orientation, Quadrupole, HighTemperature, Dipole, Association, Count };

// With D the reduced density, T the temperature and U the mixture's energy parameter, C = a *
// factor * (U / T)^u. A density term then adds b C D^b to the compressibility when k is 0, and (b
// - k D^k) C D^b exp(-D^k) otherwise. Term 14 at D = 0.5 gives (1 - 2 * 0.25) * 0.5 * exp(-0.25) =
// 0.1947, times 0.1576724 (U / T)^2.
struct Term {
    // Does not depend on the gas or its state. For the density terms, Isotherm folds it together
    // with the factor and the power of U / T into a single coefficient when it is built.
    double a;
    // Lies between 1 and 9 in the table. Isotherm uses b - 1 as an array index, so a term with b =
    // 0 would fall outside its arrays.
    int b;    ///< power of the reduced density
    // Lies between 0 and 4. The value 0 sends a term to the plain polynomial; any other selects
    // the exponential exp(-D^k) and is stored at index k - 1.
    int k;    ///< power of the reduced density in the exponential; 0 when the term has none
    // Runs from -13 to 23, which are also the limits of the power table in HalfPowers. A term
    // outside that range needs the limits widened first. Multiples of 0.5 are exact in binary, so
    // finding the right power involves no rounding.
    double u; ///< power of the inverse temperature, a multiple of 0.5
    // Dipole and association occur among the first 12 terms alone. Isotherm gives the density
    // terms no values for these two, which leaves them 0, so a later term with either switch would
    // silently vanish.
    Factor factor;
};

// Rows are filled by position, and since the members share one type, a swapped column still
// compiles. The energy and size parameters are positive for every gas, while the last four columns
// are mostly 0.
struct Component {
    // Multiplied by a molar density in kmol/m3 it gives kg/m3: methane at 2 kmol/m3 weighs 32.086
    // kg/m3.
    double M; ///< molar mass, kg/kmol
    // Given in kelvin so that its ratio to the temperature has no unit. Pure methane at 300 K has
    // a ratio of 151.3183 / 300 = 0.504.
    double E; ///< energy, K
    // A length, whose cube times the molar density is the reduced density. For pure methane the
    // cube is 0.09856 m3/kmol, so 10 kmol/m3 is a reduced density of about 0.986.
    double K; ///< size, (m3/kmol)^(1/3)
    double G; ///< orientation
    // Not 0 for carbon dioxide, water and hydrogen sulphide.
    double Q; ///< quadrupole
    // 1 for hydrogen and 0 for the others, so terms 13, 27, 30 and 35 drop out of a gas without
    // hydrogen.
    double F; ///< high temperature
    // Not 0 for water and hydrogen sulphide; it belongs to terms 8 and 9.
    double S; ///< dipole
    // 1 for water and 0 for the others; it belongs to terms 10 to 12.
    double W; ///< association
};

// Correction for two unlike components, used as multipliers on what the pure parameters give. A
// value of 1 changes nothing, which is why pairs without a correction can be left out of the
// table.
struct Pair {
    // A pair is listed once, with the component that comes first in Aga8Order in front. Methane
    // with nitrogen is found under C1, N2; a search for N2, C1 finds nothing.
    u8 i, j; ///< i < j
    // The columns of the table follow this order, which differs from that of Component: U stands
    // between E and K and has no counterpart there. Columns put in the wrong order would still
    // compile.
    double E = 1, U = 1, K = 1, G = 1;
};

/// Terms 1 to 18 make up the second virial coefficient, terms 13 to 58 the rest of the equation.
constexpr size_t virialTermCount = 18;
// An index counted from 0, so 12 means term 13. Terms 13 to 18 therefore enter both the virial
// coefficient and the density sum, and Isotherm subtracts them once as its overlap. Moving either
// bound without the other, or reordering the table across them, would count terms twice or lose
// them.
constexpr size_t firstDensityTerm = 12;

// clang-format off
inline constexpr std::array<Term, 58> terms{{
    {   0.1538326, 1, 0,    0, Factor::None},                 // 1
    {    1.341953, 1, 0,  0.5, Factor::None},                 // 2
    {   -2.998583, 1, 0,    1, Factor::None},                 // 3
    { -0.04831228, 1, 0,  3.5, Factor::None},                 // 4
    {   0.3757965, 1, 0, -0.5, Factor::Orientation},          // 5
    {   -1.589575, 1, 0,  4.5, Factor::Orientation},          // 6
    { -0.05358847, 1, 0,  0.5, Factor::Quadrupole},           // 7
    {  0.88659463, 1, 0,  7.5, Factor::Dipole},               // 8
    { -0.71023704, 1, 0,  9.5, Factor::Dipole},               // 9
    {   -1.471722, 1, 0,    6, Factor::Association},          // 10
    {  1.32185035, 1, 0,   12, Factor::Association},          // 11
    { -0.78665925, 1, 0, 12.5, Factor::Association},          // 12
    { 2.29129e-09, 1, 3,   -6, Factor::HighTemperature},      // 13
    {   0.1576724, 1, 2,    2, Factor::None},                 // 14
    {  -0.4363864, 1, 2,    3, Factor::None},                 // 15
    { -0.04408159, 1, 2,    2, Factor::Quadrupole},           // 16
    {-0.003433888, 1, 4,    2, Factor::None},                 // 17
    {  0.03205905, 1, 4,   11, Factor::None},                 // 18
    {  0.02487355, 2, 0, -0.5, Factor::None},                 // 19
    {  0.07332279, 2, 0,  0.5, Factor::None},                 // 20
    {-0.001600573, 2, 2,    0, Factor::None},                 // 21
    {   0.6424706, 2, 2,    4, Factor::None},                 // 22
    {  -0.4162601, 2, 2,    6, Factor::None},                 // 23
    { -0.06689957, 2, 4,   21, Factor::None},                 // 24
    {   0.2791795, 2, 4,   23, Factor::Orientation},          // 25
    {  -0.6966051, 2, 4,   22, Factor::Quadrupole},           // 26
    {-0.002860589, 2, 4,   -1, Factor::HighTemperature},      // 27
    {-0.008098836, 3, 0, -0.5, Factor::Quadrupole},           // 28
    {    3.150547, 3, 1,    7, Factor::Orientation},          // 29
    { 0.007224479, 3, 1,   -1, Factor::HighTemperature},      // 30
    {  -0.7057529, 3, 2,    6, Factor::None},                 // 31
    {   0.5349792, 3, 2,    4, Factor::Orientation},          // 32
    { -0.07931491, 3, 3,    1, Factor::Orientation},          // 33
    {   -1.418465, 3, 3,    9, Factor::Orientation},          // 34
    {-5.99905e-17, 3, 4,  -13, Factor::HighTemperature},      // 35
    {   0.1058402, 3, 4,   21, Factor::None},                 // 36
    {  0.03431729, 3, 4,    8, Factor::Quadrupole},           // 37
    {-0.007022847, 4, 0, -0.5, Factor::None},                 // 38
    {  0.02495587, 4, 0,    0, Factor::None},                 // 39
    {  0.04296818, 4, 2,    2, Factor::None},                 // 40
    {   0.7465453, 4, 2,    7, Factor::None},                 // 41
    {  -0.2919613, 4, 2,    9, Factor::Quadrupole},           // 42
    {    7.294616, 4, 4,   22, Factor::None},                 // 43
    {   -9.936757, 4, 4,   23, Factor::None},                 // 44
    {-0.005399808, 5, 0,    1, Factor::None},                 // 45
    {  -0.2432567, 5, 2,    9, Factor::None},                 // 46
    {  0.04987016, 5, 2,    3, Factor::Quadrupole},           // 47
    { 0.003733797, 5, 4,    8, Factor::None},                 // 48
    {    1.874951, 5, 4,   23, Factor::Quadrupole},           // 49
    { 0.002168144, 6, 0,  1.5, Factor::None},                 // 50
    {  -0.6587164, 6, 2,    5, Factor::Orientation},          // 51
    { 0.000205518, 7, 0, -0.5, Factor::Quadrupole},           // 52
    { 0.009776195, 7, 2,    4, Factor::None},                 // 53
    { -0.02048708, 8, 1,    7, Factor::Orientation},          // 54
    {  0.01557322, 8, 2,    3, Factor::None},                 // 55
    { 0.006862415, 8, 2,    0, Factor::Orientation},          // 56
    {-0.001226752, 9, 2,    1, Factor::None},                 // 57
    { 0.002850908, 9, 2,    0, Factor::Quadrupole},           // 58
}};

// The array has a fixed size, so a surplus row fails to compile, but a missing one does not: the
// rows after it would move up and the last would be filled with zeros. A component added to the
// composition needs its row at the matching place, since the trailing names are just comments.
inline constexpr std::array<Component, gasComponentCount> components{{
    { 16.043,   151.3183, 0.4619255,        0,        0, 0,      0, 0}, // C1
    {28.0135,   99.73778, 0.4479153, 0.027815,        0, 0,      0, 0}, // N2
    {  44.01,   241.9606, 0.4557489, 0.189065,     0.69, 0,      0, 0}, // CO2
    {  30.07,   244.1667, 0.5279209,   0.0793,        0, 0,      0, 0}, // C2
    { 44.097,   298.1183,  0.583749, 0.141239,        0, 0,      0, 0}, // C3
    {18.0153,   514.0156, 0.3825868,   0.3325,  1.06775, 0, 1.5822, 1}, // H2O
    { 34.082,    296.355, 0.4618263,   0.0885, 0.633276, 0,   0.39, 0}, // H2S
    { 2.0159,   26.95794, 0.3514916, 0.034369,        0, 1,      0, 0}, // H2
    {  28.01,   105.5348, 0.4533894, 0.038953,        0, 0,      0, 0}, // CO
    {31.9988,   122.7667, 0.4186954,    0.021,        0, 0,      0, 0}, // O2
    { 58.123,   324.0689, 0.6406937, 0.256692,        0, 0,      0, 0}, // iC4
    { 58.123,   337.6389, 0.6341423, 0.281835,        0, 0,      0, 0}, // nC4
    {  72.15,   365.5999, 0.6738577, 0.332267,        0, 0,      0, 0}, // iC5
    {  72.15,   370.6823, 0.6798307, 0.366911,        0, 0,      0, 0}, // nC5
    { 86.177, 402.636293, 0.7175118, 0.289731,        0, 0,      0, 0}, // nC6
    {100.204,  427.72263, 0.7525189, 0.337542,        0, 0,      0, 0}, // nC7
    {114.231, 450.325022,  0.784955, 0.383381,        0, 0,      0, 0}, // nC8
    {128.258, 470.840891, 0.8152731, 0.427354,        0, 0,      0, 0}, // nC9
    {142.285, 489.558373, 0.8437826, 0.469659,        0, 0,      0, 0}, // nC10
    { 4.0026,   2.610111, 0.3589888,        0,        0, 0,      0, 0}, // He
    { 39.948,   119.6299, 0.4216551,        0,        0, 0,      0, 0}, // Ar
}};

/// Every parameter of a pair that is not listed is 1.
inline constexpr Pair pairs[]{
    { Aga8Order::C1,   Aga8Order::N2,  0.97164, 0.886106,  1.00363,        1},
    { Aga8Order::C1,  Aga8Order::CO2, 0.960644, 0.963827, 0.995933, 0.807653},
    { Aga8Order::C1,   Aga8Order::C3, 0.994635, 0.990877, 1.007619,        1},
    { Aga8Order::C1,  Aga8Order::H2O, 0.708218,        1,        1,        1},
    { Aga8Order::C1,  Aga8Order::H2S, 0.931484, 0.736833,  1.00008,        1},
    { Aga8Order::C1,   Aga8Order::H2,  1.17052,  1.15639,  1.02326,  1.95731},
    { Aga8Order::C1,   Aga8Order::CO, 0.990126,        1,        1,        1},
    { Aga8Order::C1,  Aga8Order::iC4,  1.01953,        1,        1,        1},
    { Aga8Order::C1,  Aga8Order::nC4, 0.989844, 0.992291, 0.997596,        1},
    { Aga8Order::C1,  Aga8Order::iC5,  1.00235,        1,        1,        1},
    { Aga8Order::C1,  Aga8Order::nC5, 0.999268,  1.00367, 1.002529,        1},
    { Aga8Order::C1,  Aga8Order::nC6, 1.107274, 1.302576, 0.982962,        1},
    { Aga8Order::C1,  Aga8Order::nC7,  0.88088, 1.191904, 0.983565,        1},
    { Aga8Order::C1,  Aga8Order::nC8, 0.880973, 1.205769, 0.982707,        1},
    { Aga8Order::C1,  Aga8Order::nC9, 0.881067, 1.219634, 0.981849,        1},
    { Aga8Order::C1, Aga8Order::nC10, 0.881161, 1.233498, 0.980991,        1},
    { Aga8Order::N2,  Aga8Order::CO2,  1.02274, 0.835058, 0.982361, 0.982746},
    { Aga8Order::N2,   Aga8Order::C2,  0.97012, 0.816431,  1.00796,        1},
    { Aga8Order::N2,   Aga8Order::C3, 0.945939, 0.915502,        1,        1},
    { Aga8Order::N2,  Aga8Order::H2O, 0.746954,        1,        1,        1},
    { Aga8Order::N2,  Aga8Order::H2S, 0.902271, 0.993476, 0.942596,        1},
    { Aga8Order::N2,   Aga8Order::H2,  1.08632, 0.408838,  1.03227,        1},
    { Aga8Order::N2,   Aga8Order::CO,  1.00571,        1,        1,        1},
    { Aga8Order::N2,   Aga8Order::O2,    1.021,        1,        1,        1},
    { Aga8Order::N2,  Aga8Order::iC4, 0.946914,        1,        1,        1},
    { Aga8Order::N2,  Aga8Order::nC4, 0.973384, 0.993556,        1,        1},
    { Aga8Order::N2,  Aga8Order::iC5,  0.95934,        1,        1,        1},
    { Aga8Order::N2,  Aga8Order::nC5,  0.94552,        1,        1,        1},
    {Aga8Order::CO2,   Aga8Order::C2, 0.925053,  0.96987,  1.00851, 0.370296},
    {Aga8Order::CO2,   Aga8Order::C3, 0.960237,        1,        1,        1},
    {Aga8Order::CO2,  Aga8Order::H2O, 0.849408,        1,        1,  1.67309},
    {Aga8Order::CO2,  Aga8Order::H2S, 0.955052,  1.04529,  1.00779,        1},
    {Aga8Order::CO2,   Aga8Order::H2,  1.28179,        1,        1,        1},
    {Aga8Order::CO2,   Aga8Order::CO,      1.5,      0.9,        1,        1},
    {Aga8Order::CO2,  Aga8Order::iC4, 0.906849,        1,        1,        1},
    {Aga8Order::CO2,  Aga8Order::nC4, 0.897362,        1,        1,        1},
    {Aga8Order::CO2,  Aga8Order::iC5, 0.726255,        1,        1,        1},
    {Aga8Order::CO2,  Aga8Order::nC5, 0.859764,        1,        1,        1},
    {Aga8Order::CO2,  Aga8Order::nC6, 0.855134, 1.066638, 0.910183,        1},
    {Aga8Order::CO2,  Aga8Order::nC7, 0.831229, 1.077634, 0.895362,        1},
    {Aga8Order::CO2,  Aga8Order::nC8,  0.80831, 1.088178, 0.881152,        1},
    {Aga8Order::CO2,  Aga8Order::nC9, 0.786323, 1.098291,  0.86752,        1},
    {Aga8Order::CO2, Aga8Order::nC10, 0.765171, 1.108021, 0.854406,        1},
    { Aga8Order::C2,   Aga8Order::C3,  1.02256, 1.065173, 0.986893,        1},
    { Aga8Order::C2,  Aga8Order::H2O, 0.693168,        1,        1,        1},
    { Aga8Order::C2,  Aga8Order::H2S, 0.946871, 0.971926, 0.999969,        1},
    { Aga8Order::C2,   Aga8Order::H2,  1.16446,  1.61666,  1.02034,        1},
    { Aga8Order::C2,  Aga8Order::iC4,        1,     1.25,        1,        1},
    { Aga8Order::C2,  Aga8Order::nC4,  1.01306,     1.25,        1,        1},
    { Aga8Order::C2,  Aga8Order::iC5,        1,     1.25,        1,        1},
    { Aga8Order::C2,  Aga8Order::nC5,  1.00532,     1.25,        1,        1},
    { Aga8Order::C3,   Aga8Order::H2, 1.034787,        1,        1,        1},
    { Aga8Order::C3,  Aga8Order::nC4,   1.0049,        1,        1,        1},
    {Aga8Order::H2S,  Aga8Order::nC6, 1.008692, 1.028973,  0.96813,        1},
    {Aga8Order::H2S,  Aga8Order::nC7, 1.010126, 1.033754,  0.96287,        1},
    {Aga8Order::H2S,  Aga8Order::nC8, 1.011501, 1.038338, 0.957828,        1},
    {Aga8Order::H2S,  Aga8Order::nC9, 1.012821, 1.042735, 0.952441,        1},
    {Aga8Order::H2S, Aga8Order::nC10, 1.014089, 1.046966, 0.948338,        1},
    { Aga8Order::H2,   Aga8Order::CO,      1.1,        1,        1,        1},
    { Aga8Order::H2,  Aga8Order::iC4,      1.3,        1,        1,        1},
    { Aga8Order::H2,  Aga8Order::nC4,      1.3,        1,        1,        1},
};
// clang-format on

} // namespace qd::aga8
