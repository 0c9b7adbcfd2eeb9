/*
 * Runs the same record tests over several kinds of meter run, each kind supplying its own sizes,
 * offsets and expected values as static members. Configuration records go out, come back as
 * downloads and set up a second run; descriptors and live records are compared field by field. A
 * kind joins a suite only if it has the members which that suite's tests name.
 */
#include "framework/AppTable.h"
#include "sumeters/kinds/ConeRows.h"
#include "sumeters/kinds/CoriolisRow.h"
#include "sumeters/kinds/Nist14Rows.h"
#include "sumeters/kinds/NozzleRow.h"
#include "sumeters/kinds/OrificeRow.h"
#include "sumeters/kinds/WedgeRow.h"

namespace qd::test::kinds {
namespace {

using testing::IsEmpty;

QD_KIND_SUITE(ItsConfigurationRecord, Nozzle, Wedge, Orifice);

/// Sent back, it changes nothing and records no event; sent to a new run of the kind, that run's record is the same.
TYPED_TEST(ItsConfigurationRecord, ComesBackUnchangedAndSetsUpAnotherRun)
{
    for (const auto& [reg, value] : TypeParam::recordedSettings())
        this->set(reg, value);
    this->prepareRecord();
    const u8 original = this->slot;
    const AppType type = getApp(original)->GetType();
    for (const auto& form : TypeParam::recordForms()) {
        SCOPED_TRACE(form.method);
        // The previous form left the slot on the run it had added, and the helpers address
        // whatever run the slot names.
        this->slot = original;
        this->selectMethod(form.method);
        const auto record = this->bytesAt(TubeArray::Configuration);
        // A form that states a record size must state a download size too, as both are read under
        // this one check.
        if (form.recordSize) {
            ASSERT_EQ(record.size(), *form.recordSize);
            EXPECT_EQ(getRegisterSize(this->slot, TubeArray::ConfigDownload), *form.downloadSize);
        }
        const auto sent = TypeParam::sentBack(record, form.method);
        if (form.sentSize) {
            ASSERT_EQ(sent.size(), *form.sentSize);
        }

        // Taken before the download and compared after it, so a side effect outside the record
        // shows as well.
        const auto untouched = this->valuesOf(TypeParam::untouched());
        EXPECT_THAT(this->eventsOf([&] { EXPECT_EQ(this->download(sent), 1u); }), IsEmpty());
        EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
        EXPECT_EQ(this->valuesOf(TypeParam::untouched()), untouched);

        this->slot = this->device.addApp(type);
        // Both refused attempts come before the accepted one, while the new run is still
        // unconfigured, and the final comparison proves that the accepted download alone sets it
        // up.
        EXPECT_EQ(this->download(ConstBytes(sent).first(sent.size() - 1)), 0u) << "too short";
        EXPECT_EQ(writeRegister(this->at(TubeArray::ConfigDownload, 0), sent), 0u) << "a request, not a write";
        EXPECT_EQ(this->download(sent), 1u);
        this->expectSetUp(form.method);
        EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
    }
}

QD_KIND_SUITE(ItsTable, ConeWithTable, Wedge);

/// Of coefficients by Reynolds number, as a configuration record brings it.
TYPED_TEST(ItsTable, TakesAtMostSixteenPointsOfADownload)
{
    this->prepareTable();
    const auto sent = TypeParam::sentWithTwentyPoints(this->bytesAt(TubeArray::Configuration));
    EXPECT_EQ(this->download(sent), TypeParam::tableDownloadAnswer);
    // The count byte says 20, but the table stops at 16. For the cone the sixteen Reynolds numbers
    // run from 1e6 to 16e6, and register 7.111 then shows the last, 16e6.
    EXPECT_EQ(this->get(TypeParam::pointCount), 16);
    for (const auto& [reg, value] : TypeParam::afterTableDownload())
        EXPECT_THAT(this->get(reg), value) << where(reg);
}

QD_KIND_SUITE(DescribesItsRecords, ConeWithTable, Wedge, Orifice, Coriolis, Nist14Gas, Nist14LiquidRun);

/// The archive descriptor that hosts read before the records: its size and the fields that give the layout.
TYPED_TEST(DescribesItsRecords, InTheLayoutOfItsKind)
{
    this->prepareDescriptor();
    const auto descriptor = this->bytesAt(TubeArray::ArchiveDescriptor);
    // Ends the test on a wrong size, before the loads below could reach past the end of the bytes.
    ASSERT_EQ(descriptor.size(), TypeParam::descriptorSize);
    // A kind without this list skips the check. The name must match exactly, since another
    // spelling would drop the branch without an error.
    if constexpr (requires { TypeParam::descriptorWords(); }) {
        for (const auto& [offset, value] : TypeParam::descriptorWords())
            EXPECT_EQ(load<u16>(descriptor, offset), value) << "at " << offset;
    }
    if constexpr (requires { TypeParam::descriptorBytes(); }) {
        for (const auto& [offset, value] : TypeParam::descriptorBytes())
            EXPECT_EQ(descriptor[offset], value) << "at " << offset;
    }
}

QD_KIND_SUITE(ItsLiveRecord, ConeWithFaux, Orifice);

/// After some periods of flow, each value of the record that hosts poll beside the register that shows it.
TYPED_TEST(ItsLiveRecord, CarriesTheValuesOfItsRegisters)
{
    this->prepareLive();
    const auto live = this->bytesAt(TubeArray::CurrentData);
    ASSERT_EQ(live.size(), TypeParam::liveSize);
    for (const auto& [offset, reg] : TypeParam::liveFields())
        EXPECT_FLOAT_EQ(load<float>(live, offset), static_cast<float>(this->get(reg)))
            << "at " << offset << ", " << where(reg);
    for (const auto& [offset, value] : TypeParam::liveBytes())
        EXPECT_EQ(live[offset], value) << "at " << offset;
    // Two zeros would agree above even if the field were never filled. The cone sets register 7.76
    // to 14.5 and expects it at offset 246, so that agreement means something.
    for (const AppRegister reg : TypeParam::liveNotZero())
        EXPECT_NE(this->get(reg), 0) << where(reg);
}

} // namespace
} // namespace qd::test::kinds
