#pragma once

#include "framework/Registers.h"
#include "measurement/TubeRegisterRows.h"
#include "sumeters/SuMeterRun.h"

#include <cmath>

namespace qd {

/// The arrays of `SuArray`: the first `count` of mass, base density, flowing density, barometric pressure and the
/// meter's value, by the age of their record. The offsets are those of the `SuRecordValues` in the two records.
std::vector<RegisterArray> suRecordArrays(u32 count, u32 logOffset = suLogRecordSize - sizeof(SuRecordValues),
                                          u32 dailyOffset = suDailyRecordSize - sizeof(SuRecordValues));

/// Arrays and rows for the register tables of a class on `SuMeterRun<Meter>`:
///
///     static const RegisterMap map(Rows::commonMap(Caga3App::Registers(), 0), {own arrays});
template <class Meter>
struct SuRegisterRows : TubeRegisterRows {
    using Run = SuMeterRun<Meter>;

    static Place<SuSums> sums()
    {
        return place([](Run& run) -> SuSums& { return run.Sums(); });
    }
    static Place<SuTotals> totals()
    {
        return place([](Run& run) -> SuTotals& { return run.Totals(); });
    }

    /// `base` with the units arrays 11 to 26, the archive descriptor and the record arrays. `savedBytes` is what a
    /// write of array 25 reports.
    static RegisterMap commonMap(const RegisterMap& base, u32 savedBytes,
                                 std::vector<RegisterArray> recordArrays = suRecordArrays(4))
    {
        const auto save = [savedBytes](Run& run, u32 index, ConstBytes) {
            if (index == 0)
                run.SaveUnitsFile(true);
            return savedBytes;
        };
        const RegisterMap units(RegisterMap(base, cSuBaseApp::UnitsArrays()), std::move(recordArrays));
        return RegisterMap(
            units,
            {unitsLine(14, "Units row as a text: row, class, code, flags", false),
             unitsLine(24, "Units row as a text, without telling the sources", true),
             registerColumn<u8>(25, anyReg("Index 0 saves the units and resets the data").writesBytes(save)),
             cSuBaseApp::UnitsBlockArray(suHostRowCount),
             registerColumn<SuArchiveDescriptor>(
                 TubeArray::ArchiveDescriptor, anyReg("Archive descriptor").readsBytes(&Run::ReadArchiveDescriptor))});
    }

    /// The value of `source` now. `reading` ends the circle of a source that leads back to the register being read.
    static float readOnce(bool& reading, RegAddr source)
    {
        if (std::exchange(reading, true))
            return 0;
        const float value = regFloat(source);
        reading = false;
        return value;
    }

    /// Fpv from its square, which stands when it is no positive number.
    static float rootOfSquare(float squared) { return squared > 0 ? std::sqrt(squared) : squared; }

    static RegisterRow massRate(u32 index)
    {
        return reg(index, "Mass flow rate").reads(&Run::ReadMassRate).unit("units row 15");
    }

    static std::vector<RegisterRow> monthMasses(u32 first, const std::string& unit)
    {
        return TubeRegisterRows::monthMasses(first, sums()[&SuSums::monthMass], unit);
    }

    /// Four registers.
    static std::vector<RegisterRow> errorLimits(u32 first, const Place<ErrorLimits>& pressure,
                                                const Place<ErrorLimits>& temperature)
    {
        using enum TubeEvent;
        // clang-format off
        return {
            reg(first, "Sp High Error Limit", pressure[&ErrorLimits::high]).unit("units row 2").logs(PressureHighErrorLimit),
            reg(first + 1, "Sp Low Error Limit", pressure[&ErrorLimits::low]).unit("units row 2").logs(PressureLowErrorLimit),
            reg(first + 2, "Tf High Error Limit", temperature[&ErrorLimits::high]).unit("units row 5").logs(TemperatureHighErrorLimit),
            reg(first + 3, "Tf Low Error Limit", temperature[&ErrorLimits::low]).unit("units row 5").logs(TemperatureLowErrorLimit),
        };
        // clang-format on
    }

private:
    static RegisterArray unitsLine(u32 array, std::string name, bool quiet)
    {
        return registerColumn<RegText>(array, anyReg(std::move(name)).writesBytes([quiet](Run& run, ConstBytes line) {
            const u32 taken = run.ParseUnitsRow(textIn(line), quiet);
            run.UpdateUnitFactors();
            run.Recalculate();
            return std::min<size_t>(taken, line.size());
        }));
    }
};

} // namespace qd
