#pragma once

#include "framework/BaseApp.h"
#include "units/Units.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// \file
/// The content files that tell the pages what each app shows its operator: "appDefs/OperatorLayoutAppDefs.xml", one
/// AppDef for each type of app, and "templateNodes.xml", the settings and software state that the layout carries.
/// Both are written from the apps' own register tables, so that a name or a unit cannot differ from the register
/// documents: a value is named by the row that holds it, and its unit is that row's, or the label register of the
/// units row that it names. A value in the units of another app names, in unitApp, the register of the app that
/// holds that app's slot: a plunger lift's pressures are in the units of its meter run.
///
///     <AppDef type="20"><Value reg="3.0" name="Static pressure" unitReg="11.2"/> ...</AppDef>
///
/// Throws std::logic_error when a value that an app type shows has no row in that app's table.

namespace qd {

/// A number that a value or its unit register can hold, and the words that stand for it.
struct StateText {
    s32 value;
    std::string_view text;
};

/// A value that an app shows its operator. Where the name, the unit or the words of its states are not given, they
/// are its row's: its name without the remark behind it, and the states that the name lists ("Transfer state: 0 idle,
/// 1 rising"). A State element gives the words of each value that has them:
///
///     <Value reg="1.18" name="Plunger state"><State value="0" text="Failed"/> ...</Value>
///
/// A unit can also be the label of a units row of another app, whose slot a register of this app holds
/// (unitApp), or follow a register of this app that selects it (unitBy, with a Unit element for each code). Where a
/// further register marks the value as a gauge pressure (gaugeBy), a GaugeUnit element gives each code's gauge form:
///
///     <Value reg="205.1" name="Static pressure" unitBy="252.1" gaugeBy="207.0" while="255.0">
///         <Unit value="4" text="psia"/> ... <GaugeUnit value="4" text="psig"/> ...</Value>
struct OperatorValue {
    AppRegister reg;
    std::string_view name = {};
    std::string_view unit = {};
    std::span<const StateText> states = {};
    /// The text register that holds the unit's label (a units row's label, 11.n), of this app or of the app whose
    /// slot `unitsOf` holds.
    std::optional<AppRegister> unitLabel = {};
    std::optional<AppRegister> unitsOf = {};
    /// The register whose code selects the unit among `units`, or a unit of `unitClass` in the unit table, or when
    /// neither is given one of the codes that the name of its row lists ("Production units: 0 SCF/h, 1 MCF/d").
    std::optional<AppRegister> unitBy = {};
    std::span<const StateText> units = {};
    std::optional<UnitClass> unitClass = {};
    /// Not 0 while the pressure is gauge: the unit is then the code's of the gauge pressures.
    std::optional<AppRegister> gaugeBy = {};
    /// What the register holds is this many of the unit: 0.01 for a position kept in hundredths of a percent.
    double scale = 1;
    /// The decimals that the value is shown with, where the page's own choice by its size would show noise: a load
    /// of 0.757523 % reads 0.8 %.
    std::optional<int> decimals = {};
    /// The words of an empty text: a port that is not named is none ("None").
    std::string_view whenEmpty = {};
    /// A value of the first of a list (its first tank, its first pump) is shown only while the register that counts
    /// them is not 0 (the attribute "while").
    std::optional<AppRegister> shownWhile = {};
    /// A time text, which reads "Never" while it is the time of the clock's 0: the app has not yet had what it times.
    bool neverAtZero = false;
};
/// The registers that an app of the type shows its operator, in the order shown; none for one that shows none.
std::vector<OperatorValue> operatorValuesOf(AppType type);
/// An app of the device itself (its clock, its links, its web server), whose card comes after those of the apps that
/// measure, control and poll: the attribute kind="device" of its AppDef.
bool servesTheDevice(AppType type);

/// From an app of every type that can be created.
std::string operatorAppDefinitions(std::span<CqdBaseApp* const> apps);
/// "@" stands for the slot of the web server app.
std::string layoutTemplateNodes(CqdBaseApp& system, CqdBaseApp& web);

} // namespace qd
