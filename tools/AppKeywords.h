#pragma once

#include "framework/AppTypes.h"

#include <utility>

namespace qd {

/// What a site file calls each type of app, which is also the name of its page in docs/registers.
constexpr std::pair<AppType, std::string_view> appKeywords[] = {
    {AppType::System, "system"},
    {AppType::Io, "io"},
    {AppType::Display, "display"},
    {AppType::Communications, "communications"},
    {AppType::Trend, "trend"},
    {AppType::Alarms, "alarms"},
    {AppType::Valve, "valve"},
    {AppType::HoldingRegisters, "holding"},
    {AppType::Transmitters, "transmitters"},
    {AppType::Operations, "operations"},
    {AppType::OrificeRun, "orifice"},
    {AppType::ConeRun, "cone"},
    {AppType::LinearRun, "linear"},
    {AppType::LiquidRun, "liquid"},
    {AppType::NozzleRun, "nozzle"},
    {AppType::Nist14GasRun, "nist14-gas"},
    {AppType::Nist14LiquidRun, "nist14-liquid"},
    {AppType::UnitsConversion, "units-conversion"},
    {AppType::AnalysisTrend, "analysis"},
    {AppType::Pid, "pid"},
    {AppType::Plunger, "plunger"},
    {AppType::GasLift, "gas-lift"},
    {AppType::PadController, "pad"},
    {AppType::Web, "web"},
    {AppType::WedgeRun, "wedge"},
    {AppType::Shutdown, "shutdown"},
    {AppType::PulseAccumulator, "pulse"},
    {AppType::OilTransfer, "oil-transfer"},
    {AppType::Iec, "iec"},
    {AppType::CoriolisInterface, "coriolis-interface"},
    {AppType::HostInterface, "host"},
    {AppType::CoriolisRun, "coriolis"},
    {AppType::TankGauge, "tank"},
    {AppType::ThermsMaster, "chromatograph"},
    {AppType::KroClient, "chromatograph-client"},
    {AppType::ThermsSlave, "chromatograph-slave"},
    {AppType::EnronInterface, "enron"},
    {AppType::Pump, "pump"},
    {AppType::Facility, "facility"},
};

} // namespace qd
