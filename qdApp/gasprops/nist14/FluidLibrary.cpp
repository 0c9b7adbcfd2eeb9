/*
 * Holds the constants of the pure fluids and turns a table entry into a fluid that the equations
 * can use. The table is constant data, shared and never modified; a load copies one record and
 * works on the copy. Loading fills in a missing gamma and derives the critical compressibility and
 * a straight-line vapour pressure from the critical and triple points. A record's position must
 * agree with its fluid number, because the lookup uses the position and does not compare the
 * stored number. Members a record leaves out are zero, which for gamma means a default and for
 * heat capacity terms means no contribution.
 */
#include "gasprops/nist14/FluidLibrary.h"

#include "gasprops/nist14/FluidFits.h"

#include <cmath>

namespace qd::nist14 {

// clang-format off
constexpr std::array<FluidRecord, fluidCount> Nist14FluidLibrary{{
    {.number = Nist14FluidNumber::Methane, .molarMass = 16.043, .gasConstant = 0.0831434,
     .critical = {45.9797, 10.15, 190.53}, .triple = {0.117435657, 28.147, 90.68},
     .boilingTemperature = 111.632, .maxTemperature = 675, .fusionEnthalpy = 941.4, .acentricFactor = 0.011036947,
     .idealGas = {.a0 = 4, .enthalpyCalories = -20291.3465387, .entropy = -0.452923091723,
                  .terms = {{{3.005727195, 1870}, {1.825286199, 2180}, {4.079541501, 4170}}}},
     .theta = {0.0719505097515, -0.728987842921}, .phi = {-0.229326474803, 0.225358636288},
     .lennardJones = {3.758, 148.6}, .fits = fits::methane},

    {.number = Nist14FluidNumber::Ethane, .molarMass = 30.07, .gasConstant = 0.0831434,
     .critical = {48.7143, 6.875, 305.340000036}, .triple = {1.1308e-05, 21.68, 90.348},
     .boilingTemperature = 184.549, .maxTemperature = 625, .fusionEnthalpy = 2859.3, .acentricFactor = 0.099400798,
     .idealGas = {.a0 = 4.006440678, .enthalpyCalories = -23077.3183629, .entropy = 3.59184057759,
                  .terms = {{{1.311388948, 465.0080925}, {7.80610264, 1531.301123}, {7.246432479, 3401.318201}}}},
     .theta = {0.0857118269177, -0.693995722901}, .phi = {-0.233727922886, 0.145503610981},
     .lennardJones = {4.443, 215.7}, .fits = fits::ethane},

    {.number = Nist14FluidNumber::Propane, .molarMass = 44.096, .gasConstant = 0.0831434,
     .critical = {42.4766, 5.0, 369.85}, .triple = {1.685e-09, 16.636, 85.47},
     .boilingTemperature = 231.067, .maxTemperature = 650, .fusionEnthalpy = 3523.8, .acentricFactor = 0.152438588,
     .idealGas = {.a0 = 4.038318156, .enthalpyCalories = -28342.6059892, .entropy = 6.5650319308,
                  .terms = {{{3.22372399, 411.158101}, {11.73469695, 1479.82786}, {9.411770539, 3366.756189}}}},
     .theta = {0, 0}, .phi = {0, 0},
     .lennardJones = {5.118, 237.1}, .fits = fits::propane},

    {.number = Nist14FluidNumber::Isobutane, .molarMass = 58.124, .gasConstant = 0.0831434,
     .critical = {36.4000000057, 3.86, 407.85}, .triple = {1.9481e-07, 12.755, 113.55},
     .boilingTemperature = 261.541, .maxTemperature = 600, .fusionEnthalpy = 4539.6, .acentricFactor = 0.185344804148,
     .idealGas = {.a0 = 4.092329655, .enthalpyCalories = -36438.4585534, .entropy = 7.33242946446,
                  .terms = {{{5.711962922, 416.737873}, {16.16406645, 1507.346918}, {11.34825058, 3547.310345}}}},
     .theta = {0.00917285084306, -0.847528669769}, .phi = {-0.0626107510407, 0.102033983329},
     .lennardJones = {5.278, 330.1}, .fits = fits::isobutane},

    {.number = Nist14FluidNumber::NormalButane, .molarMass = 58.124, .gasConstant = 0.0831434,
     .critical = {37.9600000305, 3.92, 425.160000049}, .triple = {6.7358e-06, 12.65, 134.86},
     .boilingTemperature = 272.616, .maxTemperature = 600, .fusionEnthalpy = 4661, .acentricFactor = 0.1995878739,
     .idealGas = {.a0 = 4.264891483, .enthalpyCalories = -34770.0051116, .entropy = 7.11927307045,
                  .terms = {{{5.637138636, 334.5873245}, {16.326742, 1543.982608}, {11.47186559, 3702.690408}}}},
     .theta = {0.116569420651, -0.589119759088}, .phi = {-0.212385915301, 0.135434220614},
     .lennardJones = {4.687, 531.4}, .fits = fits::normalButane},

    {.number = Nist14FluidNumber::CarbonDioxide, .molarMass = 44.01, .gasConstant = 0.0831434,
     .critical = {73.84325, 10.6, 304.21}, .triple = {5.184, 26.78, 216.58},
     .boilingTemperature = 194.6, .maxTemperature = 1025, .fusionEnthalpy = 9019, .acentricFactor = 0.22370986255,
     .idealGas = {.a0 = 3.5, .enthalpyCalories = -96292.5775511, .entropy = 5.39718049565,
                  .terms = {{{2.007780297, 960.11}, {0.9752411518, 1932}, {1.082796503, 3380.2}}}},
     .theta = {0.00050796031081, -0.916998700182}, .phi = {-0.105892972033, 0.453032015061},
     .lennardJones = {3.941, 195.2}, .fits = fits::carbonDioxide},

    {.number = Nist14FluidNumber::Argon, .molarMass = 39.948, .gasConstant = 0.0831434,
     .critical = {49.2881943395, 13.8504279361, 150.950925113}, .triple = {0.6890606625, 35.4002761919, 83.8},
     .boilingTemperature = 87.315, .maxTemperature = 1200, .fusionEnthalpy = 1108.8, .acentricFactor = -0.002181287886,
     .idealGas = {.a0 = 2.5, .enthalpyCalories = -1481.1793304, .entropy = 4.36700826226},
     .theta = {0.0989517004289, -0.698439014155}, .phi = {-0.379095426869, 0.186064341467},
     .lennardJones = {3.542, 93.3}, .gamma = 0.005554237227, .fits = fits::argon},

    {.number = Nist14FluidNumber::Ethylene, .molarMass = 28.054, .gasConstant = 0.0831434,
     .critical = {50.4220201139, 7.63299886259, 282.350007277}, .triple = {0.0012129514, 23.3429669403, 103.986},
     .boilingTemperature = 169.369, .maxTemperature = 450, .fusionEnthalpy = 3351, .acentricFactor = 0.086098353286,
     .idealGas = {.a0 = 4, .enthalpyCalories = 10027.925, .entropy = 3.28631634861,
                  .terms = {{{4.237418516, 1346}, {3.636266024, 2025}, {4.211513865, 4396}}}},
     .theta = {0.126367266177, -0.560656490168}, .phi = {-0.237165066871, 0.0844909022913},
     .lennardJones = {4.163, 224.7}, .gamma = 0.0172, .fits = fits::ethylene},

    {.number = Nist14FluidNumber::Nitrogen, .molarMass = 28.0134, .gasConstant = 0.083141114175,
     .critical = {33.9996037966, 11.21, 126.200000029}, .triple = {0.12462975, 30.9771774148, 63.15},
     .boilingTemperature = 77.276, .maxTemperature = 975, .fusionEnthalpy = 720.9, .acentricFactor = 0.034947986314,
     .idealGas = {.a0 = 3.5, .enthalpyCalories = -2073.7356628, .entropy = 3.0912561571,
                  .terms = {{{1.03671875, 3374}}}},
     .theta = {0.113484989587, -0.657499811817}, .phi = {-0.396439855947, 0.149254724096},
     .lennardJones = {3.798, 71.4}, .gamma = 0.0056, .fits = fits::nitrogen},

    {.number = Nist14FluidNumber::Oxygen, .molarMass = 31.9988, .gasConstant = 0.0831434,
     .critical = {50.4269987472, 13.6299983752, 154.581003743}, .triple = {0.0001479953, 40.8199736437, 54.359},
     .boilingTemperature = 90.176, .maxTemperature = 325, .fusionEnthalpy = 444.8, .acentricFactor = 0.022026592559,
     .idealGas = {.a0 = 3.5, .enthalpyCalories = -2076.07520934, .entropy = 4.71477938677,
                  .terms = {{{1.04453125, 2256}}}},
     .theta = {0.1084628572, -0.652392666538}, .phi = {-0.311443769115, 0.162988027333},
     .lennardJones = {3.467, 106.7}, .gamma = 0.0056, .fits = fits::oxygen},

    {.number = Nist14FluidNumber::CarbonMonoxide, .molarMass = 28.011, .gasConstant = 0.0831434,
     .critical = {34.935, 10.85, 132.85}, .triple = {0.154, 30.2497, 68.127},
     .boilingTemperature = 81.65, .maxTemperature = 1000, .fusionEnthalpy = 841, .acentricFactor = 0.04944036,
     .idealGas = {.a0 = 3.5, .enthalpyCalories = -28490.973893, .entropy = 3.81705407537,
                  .terms = {{{1.0375, 3103}}}},
     .theta = {0.136208574892, -0.604482382569}, .phi = {-0.438147546722, 0.162107561164},
     .lennardJones = {3.69, 91.7}, .fits = fits::carbonMonoxide},

    {.number = Nist14FluidNumber::HydrogenSulfide, .molarMass = 34.08, .gasConstant = 0.0831434,
     .critical = {89.6291, 10.2, 373.4}, .triple = {0.232, 29.136, 187.66},
     .boilingTemperature = 213.5, .maxTemperature = 700, .fusionEnthalpy = 2376.9, .acentricFactor = 0.109,
     .idealGas = {.a0 = 4, .enthalpyCalories = -7280.81776226, .entropy = 1.92143165657,
                  .terms = {{{0.98858509, 1701.7}, {2.11650354, 3770}}}},
     .theta = {0.177105881419, -0.70998158632}, .phi = {-0.432758784917, -0.0445835678052},
     .lennardJones = {3.6237, 301.1}, .fits = fits::hydrogenSulfide},

    {.number = Nist14FluidNumber::NormalPentane, .molarMass = 72.151, .gasConstant = 0.08314771,
     .critical = {33.64302, 3.215, 469.69}, .triple = {8.63e-07, 10.5456, 143.47},
     .boilingTemperature = 309.21, .maxTemperature = 850, .fusionEnthalpy = 8393.1, .acentricFactor = 0.25109,
     .idealGas = {.a0 = 9.763127085, .enthalpyCalories = -41458.51, .entropy = -15.07075,
                  .terms = {{{12.26551516, 1115.894}, {1, 1700}, {20.1153, 2500}}}},
     .theta = {0.101618074075, -0.646488053251}, .phi = {-0.308732789397, 0.103082631578},
     .lennardJones = {5.784, 341.1}, .fits = fits::normalPentane},

    {.number = Nist14FluidNumber::Isopentane, .molarMass = 72.15, .gasConstant = 0.08314771,
     .critical = {33.758, 3.24, 460.51}, .triple = {6.09816e-11, 10.9047, 113.15},
     .boilingTemperature = 301.03, .maxTemperature = 950, .fusionEnthalpy = 5150.5, .acentricFactor = 0.2264,
     .idealGas = {.a0 = 7.48688241, .enthalpyCalories = -42168.57, .entropy = -3.849765,
                  .terms = {{{14.42901943, 969.90705}, {1, 1700}, {20.306806, 2497.19638}}}},
     .theta = {0.0529890917509, -0.727537199329}, .phi = {-0.184388156814, 0.0875582683298},
     .lennardJones = {5.6232, 341.06}, .fits = fits::isopentane},

    {.number = Nist14FluidNumber::NormalHexane, .molarMass = 86.177, .gasConstant = 0.08314771,
     .critical = {30.345, 2.704, 507.35}, .triple = {1.2391e-05, 8.7998, 177.86},
     .boilingTemperature = 341.88, .maxTemperature = 900, .fusionEnthalpy = 13079.2, .acentricFactor = 0.29777,
     .idealGas = {.a0 = 11.5920767, .enthalpyCalories = -47587.93, .entropy = -21.00334,
                  .terms = {{{15.5342828, 1146.385}, {1, 1700}, {22.2381968, 2500}}}},
     .theta = {0.123475170794, -0.620537592612}, .phi = {-0.273574735323, 0.121694647638},
     .lennardJones = {5.949, 399.3}, .fits = fits::normalHexane},

    {.number = Nist14FluidNumber::Isohexane, .molarMass = 86.177, .gasConstant = 0.08314771,
     .critical = {30.423, 2.727, 498.05}, .triple = {1.1477e-11, 9.30481, 119.5},
     .boilingTemperature = 333.41, .maxTemperature = 1000, .fusionEnthalpy = 6267.6, .acentricFactor = 0.278,
     .idealGas = {.a0 = 9.021741125, .enthalpyCalories = -48248.14, .entropy = -8.545361,
                  .terms = {{{17.56978517, 984.173}, {1, 1700}, {23.81676607, 2500}}}},
     .theta = {0.100889312872, -0.616205839571}, .phi = {-0.18114437605, 0.108714049009},
     .lennardJones = {6.1222, 368.52}, .fits = fits::isohexane},

    {.number = Nist14FluidNumber::NormalHeptane, .molarMass = 100.203, .gasConstant = 0.08314771,
     .critical = {27.35, 2.315, 540.15}, .triple = {1.4793e-06, 7.7371, 182.58},
     .boilingTemperature = 371.58, .maxTemperature = 700, .fusionEnthalpy = 14037.3, .acentricFactor = 0.349,
     .idealGas = {.a0 = 12.97044628, .enthalpyCalories = -53586.47, .entropy = -24.69152,
                  .terms = {{{17.8015844, 1090.8997}, {1, 1700}, {26.498797, 2500}}}},
     .theta = {0.0858795107315, -0.684498453124}, .phi = {-0.285425878728, 0.120258671001},
     .lennardJones = {6.4947, 400}, .fits = fits::normalHeptane},
}};
// clang-format on

Nist14CurrentFluid loadFluidConstants(Nist14FluidNumber number)
{
    // Fluid numbers start at 1 and the table at 0, so Methane (1) reads entry 0 and NormalHeptane
    // (17) reads entry 16, the last. There is no range check: Unsupported (0) would wrap around to
    // a huge index, so callers must rule it out first. A new fluid needs an enumerator, a larger
    // fluidCount and a record at the matching position; inserting one in the middle of just one of
    // the two lists would give the later fluids each other's constants. The record fills the base
    // part of the copy, while criticalZ and the vapour pressure line start at zero until they are
    // set below.
    Nist14CurrentFluid fluid{Nist14FluidLibrary[static_cast<size_t>(number) - 1]};
    // The names bind by position, in the order in which StatePoint declares its members: pressure,
    // density, temperature. For methane that is 45.9797 bar, 10.15 mol/L and 190.53 K. All three
    // are doubles, so reordering the members of StatePoint, or the names here, would still compile
    // and would quietly spoil the constants derived below. The braces in the table's critical and
    // triple entries depend on the same order.
    const auto [pc, rhoC, tc] = fluid.critical;
    // Argon, ethylene, nitrogen and oxygen bring a gamma of their own; the other records leave it
    // at 0 and get the default here. Propane, with a critical density of 5 mol/L, gets 1 / 25 =
    // 0.04 (L/mol)^2. Gamma multiplies the square of the density in the exponential, so this
    // default makes the product exactly 1 at the critical density. A given value must not be
    // replaced by the default, because the two can differ widely: nitrogen has 0.0056, where the
    // default would be about 0.0080. Code that reads gamma straight from the table can still meet
    // the 0.
    if (fluid.gamma <= 0)
        fluid.gamma = 1 / (rhoC * rhoC);
    // The compressibility P / (R T rho) at the critical point, a pure number because bar, litres,
    // moles and kelvins cancel. For methane it is 45.9797 / (0.0831434 * 190.53 * 10.15), about
    // 0.286. It uses the gas constant of the record and not the shared one, since the records
    // differ slightly: nitrogen has 0.083141114175 and normal pentane 0.08314771. That keeps the
    // ratio consistent with the constant used in fitting the fluid's equation.
    fluid.criticalZ = pc / (fluid.gasConstant * tc * rhoC);

    // The slope between two points in the plane of ln P against 1/T. It comes out negative,
    // because the triple point has the lower pressure and the larger 1/T. For methane,
    // ln(0.117435657 / 45.9797) is about -5.970 and the difference of the reciprocal temperatures
    // about 0.005779, which gives a slope near -1033 K. Both pressures must be positive and the
    // two temperatures different, or the logarithm or the division breaks down. The ratio of
    // pressures has no unit, so the slope does not depend on the unit of pressure.
    const double slope = std::log(fluid.triple.pressure / pc) / (1 / fluid.triple.temperature - 1 / tc);
    // The intercept follows from putting the critical point into the line, and it does depend on
    // pressures being in bar. For methane it is about 3.828 + 5.422 = 9.250. Between its two end
    // points the line is an approximation: at methane's boiling temperature of 111.632 K it gives
    // about 0.996 bar, where one atmosphere is 1.013. That makes it an estimate of the vapour
    // pressure and not a substitute for solving the saturation condition. The initializer names
    // must keep the order intercept, slope.
    fluid.vapourPressureLine = {.intercept = std::log(pc) - slope / tc, .slope = slope};
    // The caller gets an independent copy, computed afresh on each call. The derived constants do
    // not follow later changes: whoever alters the critical or triple point of the copy has to
    // derive them again.
    return fluid;
}

} // namespace qd::nist14
