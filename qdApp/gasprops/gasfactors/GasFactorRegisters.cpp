/*
 * Exposes a gas-factor object to host software as numbered register arrays, each row tying an
 * index to a stored field or to handler functions. The table is built once from member places and
 * handlers and shared by all objects; reads and writes pass the object in. Plain settings are
 * stored directly, while unit codes, file names and relative densities go through functions,
 * because a write there has to convert, load or scale something. Written settings end in a save
 * and a request to recalculate, and two of the options also notify the owner.
 */
#include "framework/RegisterTable.h"
#include "gasprops/gasfactors/GasFactors.h"
#include "gasprops/gasfactors/OwnerUnits.h"

namespace qd {

// Holds no state of its own: each handler is static and gets the object it works on as an
// argument, which is what lets one table serve many objects.
struct GasFactorRegisters {
    using S = GasFactorSettings;
    using R = GasFactorResults;
    using Units = GasFactorUnitCodes;

    static constexpr u16 calculationEnabledEvent = 727;
    // The count rows and the name rows share these patterns, so both describe the same set of
    // files. Rows keep only a view of the pattern, which is sound because literals live as long as
    // the program.
    static constexpr std::string_view tableFiles = "*.cft";
    static constexpr std::string_view componentFiles = "*.gft";

    // Names the member, not an object's memory. Further indexing with a member pointer narrows the
    // place to one field, and the object is supplied when a register is accessed.
    static Place<S> Settings() { return place(&CGasFactors::settings_); }

    /// Molar masses are relative densities times that of air.
    static float DensityScale(const CGasFactors& factors)
    {
        const S& settings = factors.settings_;
        // The zero test matters for writes, which divide by this scale. With no molar mass of air,
        // the registers fall back to plain relative densities.
        return settings.showMolarMass && settings.airMolarMass != 0 ? settings.airMolarMass : 1;
    }

    // With molar masses shown and air at 28.96, a stored 0.5 reads as 14.48. The stored column
    // itself always stays relative to air.
    static float GetRelativeDensity(CGasFactors& factors, u32 slot)
    {
        return factors.settings_.columns.relativeDensity[slot] * DensityScale(factors);
    }

    // The exact inverse of the read: with air at 28.96, writing 14.48 stores 0.5. Both must use
    // the same scale, or a host that writes back what it read would change the setting.
    static void SetRelativeDensity(CGasFactors& factors, u32 slot, float value)
    {
        factors.settings_.columns.relativeDensity[slot] = value / DensityScale(factors);
    }

    static size_t ReadName(CGasFactors& factors, u32 slot, Bytes to)
    {
        return store(to, factors.settings_.names[slot]);
    }

    // The narrowing loses nothing for the codes in `GasFactorStatus`, which run from 0 to 5.
    static u8 ReadStatus(CGasFactors& factors) { return static_cast<u8>(factors.status_); }
    static float ReadSpeedOfSound(CGasFactors& factors)
    {
        // Reading has a side effect: the owner's live figure is fetched and also kept in the
        // results, where a successful computation had reset it to zero.
        return factors.results_.speedOfSound = static_cast<float>(factors.owner_.LiveSpeedOfSound());
    }

    static void TellOwner(CGasFactors& factors) { factors.owner_.OnGasFactorsChanged(); }

    // For a setting that has no bearing on the owner while the calculation is off. The enabling
    // register itself uses `TellOwner`, because the owner must also hear of switching off.
    static void TellOwnerIfEnabled(CGasFactors& factors)
    {
        if (factors.CalculationEnabled())
            TellOwner(factors);
    }

    /// Stored texts move whole. Labels and listed names report their length, so that a host can tell where a list ends.
    static size_t PutText(Bytes to, std::string_view text)
    {
        // The length comes from the terminated copy rather than from `text`, so it matches the
        // bytes that are really sent. "psi" copies four bytes, terminator included, and reports 3;
        // an empty text reports 0, which marks the end of a list.
        const RegText terminated(text);
        const size_t length = terminated.view().size();
        return copyBytes(to, bytesOf(terminated).first(length + 1)) != 0 ? length : 0;
    }

    // The label is asked for at each read, so a changed unit shows up without rebuilding the
    // table.
    static RegisterRow UnitLabel(u32 index, std::string name, gasunits::Row row)
    {
        return reg(index, std::move(name)).readsBytes([row](CGasFactors& factors, Bytes to) {
            return PutText(to, factors.owner_.OwnerUnitLabel(row));
        });
    }

    // Names are looked up by position at each read and not cached, so the list follows the files
    // present at that moment.
    static RegisterRow FileNames(u32 first, u32 count, std::string name, std::string_view pattern)
    {
        return regs(first, count, std::move(name)).readsBytes([pattern](CGasFactors& factors, u32 element, Bytes to) {
            return PutText(to, factors.GetTableFileName(pattern, static_cast<u16>(element)));
        });
    }

    static RegisterRow FileCount(u32 index, std::string name, std::string_view pattern)
    {
        return reg(index, std::move(name)).reads([pattern](CGasFactors& factors) {
            return factors.CountTableFiles(pattern);
        });
    }

    /// A write loads the file, and stores its name if that succeeds. It counts as taken either way.
    static RegisterRow LoadedFile(u32 index, std::string name, GasFactorText S::*field,
                                  bool (CGasFactors::*loadFile)(std::string_view))
    {
        return reg(index, std::move(name))
            .readsBytes([=](CGasFactors& factors, Bytes to) { return store(to, factors.settings_.*field); })
            .writesBytes([=](CGasFactors& factors, ConstBytes from) {
                // Takes a bounded copy first, so that the loader and the settings see the same
                // text, cut to what the field can hold.
                const GasFactorText file(textIn(from));
                if ((factors.*loadFile)(file))
                    factors.settings_.*field = file;
                // `GasFactorText` takes 65 bytes, so a write of 80 bytes reports 65 taken and one
                // of 10 bytes reports 10.
                return std::min(from.size(), sizeof file);
            });
    }

    // The member pointer selects one column, and `each()` spreads it over the slots, giving
    // registers 0 to 28 in slot order.
    static RegisterArray Column(u32 array, std::string name, PerSlot<float> ComponentColumns::*column, std::string unit)
    {
        const auto values = Settings()[&S::columns][column].each();
        return registerColumn<float>(array, regs(0, gasFactorSlotCount, std::move(name), values).unit(std::move(unit)))
            .saves();
    }

    // Registers 13 to 17 show the unit codes read-only, and 80 to 84 change the same codes through
    // setters. Keep them apart: a plain store would skip the refresh of labels and owner units,
    // and the conversion of the reference conditions and liquid-yield factors.
    static RegisterArray Options()
    {
        const auto settings = Settings();
        const auto units = settings[&S::units];
        // clang-format off
        return registerArray<u8>(7, "Gas-factor options", {
            reg(0, "Compressibility method", settings[&S::method]),
            reg(1, "Table option B", settings[&S::tableOptionB]),
            reg(2, "Table option A", settings[&S::tableOptionA]),
            reg(3, "Heating-value basis", settings[&S::basis]),
            reg(4, "Selected heating value", settings[&S::selectedHeatingValue]),
            reg(5, "Table flag", settings[&S::tableFlag]),
            FileCount(10, "Number of table files", tableFiles),
            FileCount(11, "Number of component files", componentFiles),
            reg(12, "Unit codes valid", settings[&S::unitCodesValid]).readOnly(),
            reg(13, "Table pressure unit", units[&Units::pressure]).readOnly(),
            reg(14, "Table temperature unit", units[&Units::temperature]).readOnly(),
            reg(15, "Table liquid-yield unit", units[&Units::liquidYield]).readOnly(),
            reg(16, "Table heating-value unit, by volume", units[&Units::heatingValueVolume]).readOnly(),
            reg(17, "Table heating-value unit, by mass", units[&Units::heatingValueMass]).readOnly(),
            reg(18, "Heating value for the meter run", settings[&S::heatingValueSource]).then(&TellOwnerIfEnabled),
            reg(19, "Gas factors enabled", settings[&S::calculationEnabled])
                .logs(calculationEnabledEvent).then(&TellOwner),
            reg(20, "Speed of sound enabled", settings[&S::speedOfSoundEnabled]),
            reg(21, "Status of the last computation: 0 from the gas").reads(&ReadStatus),
            reg(80, "Set table pressure unit").writes(&CGasFactors::SetPressureUnit),
            reg(81, "Set table temperature unit").writes(&CGasFactors::SetTemperatureUnit),
            reg(82, "Set table liquid-yield unit").writes(&CGasFactors::SetLiquidYieldUnit),
            reg(83, "Set table heating-value unit, by volume").writes(&CGasFactors::SetHeatingValueUnit),
            reg(84, "Set table heating-value unit, by mass").writes(&CGasFactors::SetHeatingValueMassUnit),
        }).saves();
        // clang-format on
    }

    static RegisterArray Values()
    {
        const auto settings = Settings();
        const auto results = place(&CGasFactors::results_);
        // One text serves all five heating-value rows because the basis setting decides at run
        // time: results are converted to the mass unit for the mass basis and to the volume unit
        // for the others.
        const std::string heatingValue = "units row 9, or 10 by mass";
        // clang-format off
        return registerArray<float>(8, "Gas-factor values", {
            reg(0, "Base pressure", settings[&S::basePressure]).unit("units row 2"),
            reg(1, "Base temperature", settings[&S::baseTemperature]).unit("units row 5"),
            reg(2, "Pressure used", results[&R::pressureUsed]).unit("units row 2"),
            reg(3, "Temperature used", results[&R::temperatureUsed]).unit("units row 5"),
            reg(4, "Table reference pressure", settings[&S::referencePressure]).unit("units row 65"),
            reg(5, "Table reference temperature", settings[&S::referenceTemperature]).unit("units row 66"),
            reg(6, "Molar mass of air", settings[&S::airMolarMass]).unit("kg/kmol"),
            reg(7, "Compressibility of air", settings[&S::airCompressibility]),
            reg(8, "Water saturation", settings[&S::saturationPercent]).unit("%"),
            reg(9, "Liquid yield", results[&R::liquidYield]).unit("units row 64"),
            reg(10, "Methane number", results[&R::methaneNumber]),
            reg(11, "Real relative density", results[&R::realRelativeDensity]),
            reg(12, "Base density", results[&R::baseDensity]).unit("units row 8"),
            reg(13, "Base compressibility", results[&R::compressibility]),
            reg(14, "Selected heating value", results[&R::selectedHeatingValue]).unit(heatingValue),
            reg(15, "Real heating value", results[&R::realHeatingValue]).unit(heatingValue),
            reg(16, "Wobbe index", results[&R::wobbeIndex]).unit(heatingValue),
            reg(17, "Selected Wobbe index", results[&R::selectedWobbeIndex]).unit(heatingValue),
            reg(18, "Ideal heating value", results[&R::idealHeatingValue]).unit(heatingValue),
            reg(19, "Speed of sound", results[&R::speedOfSound]).reads(&ReadSpeedOfSound).unit("ft/s or m/s"),
        }).saves();
        // clang-format on
    }

    static RegisterArray Texts()
    {
        // Register indices are 16 bits wide. The last range therefore has 65536 - 200 = 65336 rows
        // and ends at index 65535, and its element numbers still fit the `u16` that the name
        // lookup takes.
        constexpr u32 indexCount = 0x10000;
        // clang-format off
        return registerArray<RegText>(9, "Gas-factor texts", {
            LoadedFile(0, "Component file", &S::componentFileName, &CGasFactors::LoadComponentFile),
            LoadedFile(1, "Table", &S::tableName, &CGasFactors::LoadTables),
            UnitLabel(2, "Pressure unit", gasunits::Pressure),
            UnitLabel(3, "Temperature unit", gasunits::Temperature),
            FileNames(100, 100, "Table files", tableFiles),
            FileNames(200, indexCount - 200, "Component files", componentFiles),
        }).saves();
        // clang-format on
    }

    static std::vector<RegisterArray> All()
    {
        const auto settings = Settings();
        constexpr u32 slots = gasFactorSlotCount;
        // Uses handlers instead of a place, since the figure a host sees depends on
        // `showMolarMass` and the molar mass of air.
        auto density = regs(0, slots, "Ideal relative density").reads(&GetRelativeDensity).writes(&SetRelativeDensity);
        return {
            registerColumn<RegText>(0, regs(0, slots, "Component name").readsBytes(&ReadName)),
            registerColumn<u8>(1, regs(0, slots, "Component code", settings[&S::codes].each())).saves(),
            registerColumn<float>(2, std::move(density)).saves(),
            Column(3, "Liquid-yield factor", &ComponentColumns::liquidYield, "units row 67"),
            Column(4, "Summation factor", &ComponentColumns::summationFactor, ""),
            Column(5, "Primary heating value", &ComponentColumns::primaryHeatingValue, "units row 68 or 69"),
            Column(6, "Secondary heating value", &ComponentColumns::secondaryHeatingValue, "units row 68 or 69"),
            Options(),
            Values(),
            Texts(),
        };
    }
};

const RegisterMap& CGasFactors::Registers()
{
    // Built on the first call and kept for the life of the program. C++ makes the initialization
    // of a local static happen once, even when threads race to it.
    static const RegisterMap map(GasFactorRegisters::All());
    return map;
}

size_t CGasFactors::ReadRegister(u8 array, u16 index, Bytes value)
{
    return Registers().read(*this, array, index, value);
}

size_t CGasFactors::WriteRegister(u8 array, u16 index, ConstBytes value)
{
    return Registers().write(*this, array, index, value);
}

void CGasFactors::OnLoggedChange(const RegisterChange& change)
{
    // Reads single bytes because the one row that logs, "Gas factors enabled", sits in a `u8`
    // array. Logging a row of a wider type would need its values loaded by that type.
    owner_.LogGasFactorChange(static_cast<u16>(change.event), load<u8>(change.oldValue), load<u8>(change.newValue));
}

// Only asks for a new computation; the flag stays set until `Calculate` has run.
void CGasFactors::OnSettingWritten()
{
    SaveConfig();
    recalculate_ = true;
}

} // namespace qd
