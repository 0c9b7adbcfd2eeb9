/*
 * Lets register reads and writes reach the wedge's settings and its last KD2, through arrays built
 * on the map of the differential meter run. Most writes go through one helper that stores, logs
 * and recalculates; D and H/D go to methods of the run, because H has to follow them. Rows hold
 * offsets and are handed the run at each access, so one map serves every wedge run.
 * ApplyConfigDownload writes through these rows by number, so both places have to agree.
 */
#include "sumeters/SuRegisterRows.h"

#include "sumeters/wedge/SuWedgeApp.h"
#include <cstring>

namespace qd {
namespace {

using Wedge = CsuWedgeGasApp;

// Events of the wedge's own settings.
constexpr TubeEvent tableLengthEvent{501};
// With 16 points the KD2 events run from 502 to 517 and the Reynolds events from 518 to 533; a
// larger table would run the first range into the second.
constexpr u16 firstCoefficientEvent = 502;
constexpr u16 firstReynoldsEvent = 518;
constexpr TubeEvent volumeAccumulationEvent{597};
constexpr TubeEvent findMethodEvent{598};
constexpr TubeEvent fixedKd2Event{599};

// Two rows for each of 16 points fill rows 24 to 55, right up to the fixed KD2 at 56.
constexpr u32 firstTableRow = 24;
constexpr u32 tableRows = 2 * WedgeCoefficientBlock::capacity;

} // namespace

/// The stored block is packed, so its values are moved by their offset in it and never by reference.
struct WedgeRegisterTables : SuRegisterRows<Caga3App> {
    // T has to be the type of the field at `offset`; nothing here checks it.
    template <class T>
    static T valueAt(Wedge& run, size_t offset)
    {
        return load<T>(bytesOf(run.wedge_.coefficients), offset);
    }

    /// Stores the value at `offset` of the block, logs it under `event` when it changed, and recalculates.
    template <class T>
    static void change(Wedge& run, size_t offset, T value, TubeEvent event)
    {
        // Read before the copy overwrites it, as the log entry needs both values.
        const T old = valueAt<T>(run, offset);
        std::memcpy(reinterpret_cast<u8*>(&run.wedge_.coefficients) + offset, &value, sizeof(T));
        if (!(old == value))
            run.LogRegisterChange(event, old, value);
        // An equal value leaves no log entry but still recalculates.
        run.Recalculate();
    }

    template <class T>
    static RegisterRow blockValue(u32 index, std::string name, size_t offset, TubeEvent event)
    {
        return reg(index, std::move(name))
            .reads([offset](Wedge& run) { return valueAt<T>(run, offset); })
            .writes([offset, event](Wedge& run, T value) { change(run, offset, value, event); });
    }
    static RegisterRow blockByte(u32 index, std::string name, size_t offset, TubeEvent event)
    {
        return blockValue<u8>(index, std::move(name), offset, event);
    }

    // The length is bounded by the block's fixed array of points. Shortening it changes that one
    // byte, so the points beyond it stay stored.
    static RegisterArray options()
    {
        // clang-format off
        return registerArray<u8>(31, "Selections", {
            blockByte(3, "Wedge table length, 0 to 16", offsetof(WedgeCoefficientBlock, pointCount), tableLengthEvent)
                .clampedTo(0, WedgeCoefficientBlock::capacity),
            blockByte(4, "KD2 find method: 0 fixed, 1 mean of the table, 2 table against Reynolds number",
                      offsetof(WedgeCoefficientBlock, findMethod), findMethodEvent).within(0, 2),
            blockByte(5, "Volume accumulation method", offsetof(WedgeCoefficientBlock, volumeAccumulationMethod),
                      volumeAccumulationEvent),
        }).extending();
        // clang-format on
    }

    /// Even rows hold the Reynolds numbers of the points, odd rows their KD2.
    static RegisterRow tablePoints()
    {
        // Element 5, which is row 29, is the KD2 of point 2: 5 / 2 gives the point, and the odd
        // remainder adds the coefficient's offset.
        const auto offsetOf = [](u32 element) {
            return offsetof(WedgeCoefficientBlock, points) + element / 2 * sizeof(ConeCoefficientPoint) +
                   (element % 2 ? offsetof(ConeCoefficientPoint, coefficient) : 0);
        };
        return notNegative(
            regs(firstTableRow, tableRows, "Wedge table: Reynolds number, KD2, by point")
                .reads([offsetOf](Wedge& run, u32 element) { return valueAt<float>(run, offsetOf(element)); })
                .writes([offsetOf](Wedge& run, u32 element, float to) {
                    // Element 5 logs under 502 + 2 = 504, element 4 under 518 + 2 = 520.
                    const u16 event = (element % 2 ? firstCoefficientEvent : firstReynoldsEvent) + element / 2;
                    change(run, offsetOf(element), to, TubeEvent{event});
                }));
    }

    static RegisterArray values()
    {
        // clang-format off
        return registerArray<float>(32, "Further settings and masses", {
            tablePoints(),
            notNegative(blockValue<float>(56, "Fixed KD2", offsetof(WedgeCoefficientBlock, fixedKd2), fixedKd2Event)),
            reg(57, "H/D Ratio, at least 0 and below 1")
                .reads([](Wedge& run) { return valueAt<float>(run, offsetof(WedgeCoefficientBlock, heightRatio)); })
                .writes(&Wedge::WriteHeightRatio),
            reg(58, "KD2 of the last period")
                .reads([](Wedge& run) { return load<float>(bytesOf(run.wedgeResults_.used), offsetof(WedgeCoefficientBlock, fixedKd2)); }),
        }).extending();
        // clang-format on
    }

    // H gets no writer here because it is derived: with D at 4 and H/D at 0.5, FollowHeight stores
    // 2.
    static RegisterArray diameters()
    {
        // clang-format off
        return registerArray<float>(7, "Orifice values", {
            reg(8, "Segment height H; follows D and H/D")
                .reads([](Wedge& run) { return run.config_.calc.orificeDiameter; }).unit("units row 1"),
            reg(9, "Pipe diameter", calc()[&TubeCalcSettings::pipeDiameter]).writes(&Wedge::WritePipeDiameter)
                .unit("units row 1"),
        }).extending();
        // clang-format on
    }

    static RegisterMap map(const RegisterMap& base)
    {
        std::vector<RegisterArray> arrays = suRecordArrays(5);
        arrays.push_back(options());
        arrays.push_back(values());
        arrays.push_back(diameters());
        arrays.push_back(registerColumn<SuArchiveDescriptor>(
            TubeArray::ArchiveDescriptor, anyReg("Archive descriptor").readsBytes(&Wedge::ReadUnitsBlock)));
        return RegisterMap(base, std::move(arrays));
    }
};

const RegisterMap& CsuWedgeGasApp::Registers() const
{
    // The qualified call fetches the base's map; a virtual one would come back here. The map is
    // built once, at the first call, so it must not depend on the state of the run that asks
    // first.
    static const RegisterMap map = WedgeRegisterTables::map(SuDpMeterRun::Registers());
    return map;
}

} // namespace qd
