#include "devices/transmitters/JmtRegisters.h"
#include "devices/transmitters/TransmitterApps.h"
#include "measurement/MeterResults.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/orifice/SuOrificeFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

/// Two orifice runs, one in US units and one in metric, on the three values of one transmitter.
struct TwoRunsOnATransmitter : OrificeFixture {
    TwoRunsOnATransmitter()
        : OrificeFixture([](AppCatalog& catalog) {
              addOrificeApps(catalog);
              addTransmitterApps(catalog);
          })
    {
        writeRegDouble({transmitter, JmtArray::polling, 0}, 1);
        writeRegDouble({transmitter, JmtArray::usUnits, 0}, 1); // a device that gives inH2O, psia and deg F
        for (const u8 run : {slot, metric}) {
            for (const auto& [input, value] :
                 {std::pair{MeterInputs::staticPressure, TransmitterRegister::staticPressure},
                  {DpRegister::differentialPressureInput, TransmitterRegister::dp},
                  {MeterInputs::temperature, TransmitterRegister::temperature}})
                writeRegister(input.in(run), bytesOf(value.in(transmitter)));
            writeRegDouble(TubeRegister::factors1992.in(run), 2);
        }
        for (const u32 row : {SuRow::staticPressure, SuRow::differentialPressure, SuRow::temperature})
            writeRegU8({metric, UnitsArray::codes, row}, row == SuRow::temperature ? UnitCode::degC : UnitCode::kPa);
    }

    /// What the transmitter's host writes on an answer of the first device: its raw DP, SP and temperature.
    void answer(std::array<float, 3> raw) const
    {
        for (u32 k = 0; k < raw.size(); ++k)
            writeRegister({transmitter, JmtArray::rawValues, k}, bytesOf(raw[k]));
        writeRegDouble(TransmitterRegister::pollStatus.in(transmitter), 0);
    }

    /// Static pressure, temperature and differential as the run reads them.
    std::array<double, 3> readings(u8 run) const
    {
        const auto read = [run](AppRegister reg) { return regFloat(reg.in(run)); };
        return {read(TubeRegister::staticPressure), read(TubeRegister::temperature),
                read(DifferentialResults::differentialPressure)};
    }

    const u8 transmitter = device.addApp(AppType::Transmitters);
    const u8 metric = device.addApp(AppType::OrificeRun);
};

TEST_F(TwoRunsOnATransmitter, EachReadsItInItsOwnUnitsWhicheverToldTheTransmitterLast)
{
    using testing::DoubleNear;
    using testing::ElementsAre;
    // Whichever run tells the transmitter its units last, the values it publishes are in those units; each run
    // converts from them, so both read the same 500 psia, 68 deg F and 50 inH2O (the transmitter's own factors to and
    // from kPa differ from those of the unit table by 14 ppm for inH2O).
    for (const u8 last : {metric, slot, metric}) {
        SCOPED_TRACE(testing::Message() << "told last by slot " << +last);
        writeRegU8({last, UnitsArray::codes, SuRow::temperature}, last == metric ? UnitCode::degC : UnitCode::degF);
        answer({50, 500, 68});
        device.step(2);
        EXPECT_THAT(readings(slot), ElementsAre(DoubleNear(500, 1e-3), DoubleNear(68, 1e-4), DoubleNear(50, 1e-3)));
        EXPECT_THAT(readings(metric), ElementsAre(DoubleNear(500 * 6.894757, 1e-2), DoubleNear(20, 1e-4),
                                                  DoubleNear(50 * 0.2488431, 3e-4)));
    }
    EXPECT_EQ(regString({slot, UnitsArray::labels, SuRow::staticPressure}), "psia");
    EXPECT_EQ(regString({metric, UnitsArray::labels, SuRow::staticPressure}), "kPa");
}

} // namespace
} // namespace qd::test
