/*
 * Exercises register access from the caller's side: typed readers and writers that convert between
 * register types, references that lead to other registers, resolved registers kept for repeated
 * reads, and handles in block registers. Most tests write a value raw into the probe app's
 * register of that type and read it back through another type. Others install small apps of their
 * own to see what reaches an app's code, and how often. Throughout, a refusal shows as 0 bytes, an
 * empty optional or RegTypeInvalid, depending on the call.
 */
#include "framework/AppTable.h"
#include "framework/ProbeApp.h"
#include "framework/Services.h"
#include "support/TestDevice.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qd {
namespace {

// The probe numbers its arrays as the register types are numbered, so a C++ type alone is enough
// to find a register.
struct RegisterAccess : testing::Test {
    /// The probe's register of T's type, after that value was put into it.
    template <class T>
    RegAddr holding(T value)
    {
        // Writes the bytes as they are, without conversion and without following a reference; the
        // tests of references rely on that to change the reference itself.
        writeRegister(of<T>(), bytesOf(value));
        return of<T>();
    }
    template <class T>
    RegAddr of() const
    {
        return {slot, regTypeOf<T>(), 0};
    }
    /// What a register of type T holds after the value was written through a typed writer.
    template <class T, class From>
    T stored(From value)
    {
        // A refused write returns 0, and without this check the old content of the register could
        // pass for a converted value.
        EXPECT_GT(writeRegisterFrom(of<T>(), value), 0u);
        T raw{};
        readRegister(of<T>(), writableBytesOf(raw));
        return raw;
    }

    // Must be declared before the slot, whose initializer already uses the device.
    test::TestDevice device{test::addProbeApp};
    const u8 slot = device.addApp(test::ProbeApp::type);
};

TEST_F(RegisterAccess, ReadersKeepLowBitsAndClampOnlyWideValues)
{
    // -2 is 0xFFFE in 16 bits, and its low byte 0xFE is 254. Read as 32 bits, the sign is extended
    // first, which gives 4294967294.
    EXPECT_EQ(regU8(holding<s16>(-2)), 254);
    EXPECT_EQ(regU32(holding<s16>(-2)), 4294967294u);
    EXPECT_EQ(regString(holding<s8>(-1)), "255");
    // 40000 - 65536 = -25536; in the same way, 70000 - 65536 = 4464 on the next line.
    EXPECT_EQ(regS16(holding<u16>(40000)), -25536);
    EXPECT_EQ(regU16(holding<u32>(70000)), 4464);
    // The fraction goes first and then the high bits: 300.9 becomes 300, and 300 - 256 = 44.
    EXPECT_EQ(regU8(holding(300.9f)), 44);
    EXPECT_EQ(regS32(holding(NAN)), 0);
    EXPECT_EQ(regS32(holding(1e10)), 2147483647);
    // Clamped, not cut: the low 16 bits of 1e10 would give 58368.
    EXPECT_EQ(regU16(holding(1e10)), 65535);
    EXPECT_EQ(regFloat(holding(-1e40)), -3.4028235e38f);
    // 2 to the power of 63 is one more than an s64 can hold, so the reader stops at the largest
    // value instead of turning negative.
    EXPECT_EQ(regS64(holding(u64{1} << 63)), 9223372036854775807);
    // Below the 16-bit range, so it stops at the lower end; the low bits would give -4464. The -2
    // on the next line is not clamped to 0 but keeps its low byte.
    EXPECT_EQ(regS16(holding<s64>(-70000)), -32768);
    EXPECT_EQ(regU8(holding<s64>(-2)), 254);
    EXPECT_EQ(regString(holding(2.9f)), "2.9");
    EXPECT_EQ(regString(holding(1234567.0)), "1.23457e+06");
    // Leading blanks are skipped, and reading stops where the number ends, at the unit.
    EXPECT_EQ(regFloat(holding(RegText(" 1.5e2 psi"))), 150);
    EXPECT_EQ(regFloat(holding(StatusFloat{3, 0})), 3);
    // The register still holds the value with status 0 from the line above, and that status does
    // not count as good. A type that carries no status, like u8 on the next line, does.
    EXPECT_FALSE(readRegisterAsStatusFloat(of<StatusFloat>()).isGood());
    EXPECT_TRUE(readRegisterAsStatusFloat(of<u8>()).isGood());
    EXPECT_EQ(registerValueToFloat(of<s8>(), bytesOf(s8{-1})), -1);
}

// The counterpart of the readers: fractions are cut off, whole numbers keep their low bits, and
// text gives its leading number, or 0 if it has none.
TEST_F(RegisterAccess, WritersConvertToTheRegistersType)
{
    EXPECT_EQ(stored<u32>(2.9f), 2u);
    EXPECT_EQ(stored<u8>(s32{300}), 44);
    EXPECT_EQ(stored<s16>(RegText("12abc")), 12);
    EXPECT_EQ(stored<u64>(RegText("none")), 0u);
    // A negative float stops at 0 in an unsigned register; it does not wrap round.
    EXPECT_EQ(stored<u64>(-1.5f), 0u);
    EXPECT_EQ(stored<u16>(s64{70000}), 4464);
    // The text form depends on the value: 0.1 is written with six decimals, while 1e15 and 1234567
    // take the exponent form.
    EXPECT_EQ(stored<RegText>(0.1).view(), "0.100000");
    EXPECT_EQ(stored<RegText>(1e15).view(), "1e+15");
    EXPECT_EQ(stored<RegText>(1234567.0f).view(), "1.23457e+06");
    // A register with a status takes no plain number, and neither does a record; both writes are
    // refused and return 0.
    EXPECT_EQ(writeRegFloat(of<StatusFloat>(), 1), 0u);
    EXPECT_EQ(writeRegFloat({slot, RegTypeRECORD, 0}, 1), 0u);
}

TEST_F(RegisterAccess, ReferencesAreFollowedButNotInCircles)
{
    const RegAddr reference = holding(of<float>());
    // The result counts the bytes written to the target: 4 for the float, not the 2 of the u16
    // handed in.
    EXPECT_EQ(writeRegU16(reference, 7), 4u);
    EXPECT_EQ(regString(reference), "7");
    // An empty reference leads nowhere and one to itself leads in a circle; reading must give
    // nothing and writing 0, without looping.
    for (const RegAddr target : {RegAddr{}, reference}) {
        EXPECT_EQ(readRegisterAs<float>(holding(target)), std::nullopt);
        EXPECT_EQ(writeRegU16(reference, 7), 0u);
    }
}

TEST_F(RegisterAccess, AResolvedRegisterReadsAsTheLongWayAndFollowsTheAppTable)
{
    holding(RegText(" 1.5e2 psi"));
    holding(u64{1} << 40);
    // The inner call stores the float and returns its address, which the outer call stores in the
    // reference register.
    const RegAddr reference = holding(holding(-7.25f));
    const RegAddr addresses[] = {
        of<float>(), reference,   of<RegText>(),           of<u64>(), {slot, RegTypeFLOAT, 5}, of<double>(),
        RegAddr{},   {200, 0, 0}, {slot, RegTypeRECORD, 0}};
    for (const RegAddr address : addresses) {
        ResolvedRegister resolved(address);
        // The first pass may look the register up and the second uses what was kept, so both have
        // to agree with a plain read, for refused addresses too.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(readRegisterAs<double>(resolved), readRegisterAs<double>(address))
                << int{address.app} << '.' << int{address.array} << '.' << address.index;
    }

    // Lives on while its app is removed and replaced: it must give nothing while the slot is
    // empty, then find the new app without being made anew.
    ResolvedRegister value(of<float>());
    holding(2.5f);
    EXPECT_EQ(readRegisterAs<float>(value), 2.5f);
    device.removeApp(slot);
    EXPECT_EQ(readRegisterAs<float>(value), std::nullopt);
    // The new app has to land in the same slot, or the kept address would not lead to it.
    ASSERT_EQ(device.addApp(test::ProbeApp::type), slot);
    holding(4.5f);
    EXPECT_EQ(readRegisterAs<float>(value), 4.5f); // the new app's, not the one that left
}

TEST_F(RegisterAccess, AResolvedRegisterReadsOnlyTheTypesThatItsReaderTakes)
{
    holding(2.5f);
    holding(RegText("text"));
    // Decides by type whether a value is wanted; readRawIf reports the register's type even when
    // the answer is no.
    const auto floats = [](RegType type) { return type == RegTypeFLOAT; };
    const std::pair<RegAddr, RegType> cases[] = {
        {of<float>(), RegTypeFLOAT},
        {of<RegText>(), RegTypeSTRING},
        {{slot, test::ProbeApp::listArray, 0}, RegTypeRECORD}, // sized by the app's state: no row is kept
        {{200, 0, 0}, RegTypeInvalid},
    };
    for (const auto& [address, type] : cases) {
        ResolvedRegister resolved(address);
        RegValueBuffer raw;
        // Filled with a pattern so that the 0.0 expected below proves that the buffer was cleared,
        // not just left alone.
        raw.fill(0xAA);
        EXPECT_EQ(resolved.readRawIf(raw, floats), type) << int{address.array};
        EXPECT_EQ(load<float>(raw), type == RegTypeFLOAT ? 2.5f : 0.0f) << int{address.array};
    }
}

TEST_F(RegisterAccess, EmptySlotsAndLargeRecordsAreRefused)
{
    RegValueBuffer buffer;
    // An empty slot still answers with a type, so a caller cannot tell from the type that an app
    // is there; the raw read on the next line can.
    EXPECT_EQ(getRegisterType(200, 0), RegTypeBOOL);
    EXPECT_EQ(readRegisterRaw({200, 0, 0}, buffer), RegTypeInvalid);
    EXPECT_EQ(readRegister(9999, 0, 0, buffer), 0u);
    // The record takes 100 bytes, more than the buffer has room for, and is refused whole instead
    // of being cut short.
    EXPECT_EQ(readRegister(slot, RegTypeRECORD, 0, buffer), 0u);
    EXPECT_EQ(readRegisterRaw({slot, RegTypeRECORD, 0}, buffer), RegTypeInvalid);
    EXPECT_EQ(readRegisterAsPointer(holding<u32>(5)), 0u);
}

TEST_F(RegisterAccess, EffectsRunUnderTheLockOrAfterItAndSizesFollowTheState)
{
    const auto effect = [this](u32 index) { return regU32({slot, test::ProbeApp::effectsArray, index}); };
    // The list has no fixed size: its length comes from register 31.0, which is still 0, and
    // writing 5 there makes it 5 * 4 = 20 bytes.
    EXPECT_EQ(getRegisterSize(slot, test::ProbeApp::listArray), 0u);
    ASSERT_GT(writeRegisterFrom(RegAddr{slot, test::ProbeApp::effectsArray, 0}, 5), 0u);
    EXPECT_EQ(effect(1), 1u);
    // The probe starts with this flag true, so a 0 shows both that the second effect ran and that
    // the lock was free by then.
    EXPECT_EQ(effect(2), 0u);
    EXPECT_EQ(getRegisterSize(slot, test::ProbeApp::listArray), 5 * sizeof(u32));

    const u32 taken = effect(3);
    holding<u16>(7);
    // Index 1 can only be read. Its refused write must not be counted, so the total grows by one,
    // for the u16 write above.
    EXPECT_EQ(writeRegisterFrom(RegAddr{slot, test::ProbeApp::effectsArray, 1}, 1), 0u);
    EXPECT_EQ(effect(3), taken + 1) << "a refused write is no write";
}

TEST(SystemEvent, TakesNoMoreOfAValueThanItsSize)
{
    struct EventSink : CqdBaseApp {
        explicit EventSink(const AppSetup& setup) : CqdBaseApp(setup) { SetIdentity(AppType::System, 1); }
        // Keeps the event whatever array and index it is sent to, for the test to look at.
        u32 WriteRegister(u32, u32, ConstBytes from) override { return copyBytes(writableBytesOf(last), from); }
        EventRecord last{};
    };
    const test::TestDevice device{[](AppCatalog& catalog) { catalog.add<EventSink>(AppType::System); }};
    const auto sink = getAppAs<EventSink>(0);

    // The size of 2 governs both values: of 0x04030201 only the low bytes 0x0201 are taken, and
    // the one-byte 7 is filled up with zeros.
    postSystemEvent(4, 9, std::string(70, 'x'), RegTypeUINT, 2, bytesOf(0x04030201u), bytesOf(u8{7}));
    EXPECT_EQ(sink->last.text.view(), std::string(64, 'x'));
    EXPECT_EQ(load<u32>(sink->last.oldValue), 0x0201u);
    EXPECT_EQ(load<u32>(sink->last.newValue), 7u);

    // The source is 4 bytes long with a zero in second place, far less than the size of 65. The
    // text ends at that zero, so the "bc" behind it must not show up in the stored value.
    postSystemEvent(4, 9, "", RegTypeSTRING, 65, bytesOfText({"a\0bc", 4}), {});
    EXPECT_EQ(load<u32>(sink->last.oldValue), u32{'a'});
}

TEST(BlockRegisters, GiveTheirHandleByAddressOrByNumbers)
{
    // Array 0 hands out handles; array 1 holds a plain number that must never pass for one.
    struct BlockOwner : CqdBaseApp {
        explicit BlockOwner(const AppSetup& setup) : CqdBaseApp(setup) { SetIdentity(AppType::System, 1); }
        RegType GetArrayType(u32 array) override { return array == 0 ? RegTypeBLOCK : RegTypeULONG; }
        u32 GetArrayElementSize(u32 array) override { return array <= 1 ? 4 : 0; }
        u32 ReadRegister(u32 array, u32 index, Bytes to) override
        {
            // Both arrays answer with the same number, so only the array's type can tell a handle
            // from a plain value. Index 0 is answered too, which shows that the refusal of 0.0.0
            // comes from the address and not from the app.
            return array <= 1 && (index == 40000 || index == 0) ? copyBytes(to, bytesOf(u32{0xBEEF})) : 0;
        }
    };
    const test::TestDevice device{[](AppCatalog& catalog) { catalog.add<BlockOwner>(AppType::System); }};

    // 40000 is above 32767, so an index handled as a signed 16-bit number would fail here.
    EXPECT_EQ(regPointerAt(0, 0, 40000), 0xBEEFu);
    EXPECT_EQ(readRegisterAsPointer({0, 0, 40000}), 0xBEEFu);
    EXPECT_EQ(regPointerAt(0, 1, 40000), 0u);         // not a block
    EXPECT_EQ(regPointerAt(0, 0, 1), 0u);             // refused
    EXPECT_EQ(regPointerAt(0, 0, 40000 + 65536), 0u); // no wrapping onto a real index
    // 256 is one more than an app number can hold; cut to a byte it would reach app 0, which does
    // have a handle at this index.
    EXPECT_EQ(regPointerAt(256, 0, 40000), 0u);
    EXPECT_EQ(regPointerAt(7, 0, 40000), 0u); // empty slot
    EXPECT_EQ(regPointerAt(0, 0, 0), 0u);     // 0.0.0 names no register
}

/// Handles in array 0, as the device apps hand out their requests, and a plain number in array 1. Each read of a
/// register is counted, since reading the next request is what moves a device app on.
struct RequestTable : CqdBaseApp {
    explicit RequestTable(const AppSetup& setup) : CqdBaseApp(setup) { SetIdentity(AppType::System, 1); }

    const RegisterMap& Registers() const override
    {
        const auto counted = [](RequestTable& app, u32 array) {
            ++app.reads[array];
            return u32{0xBEEF};
        };
        // One map serves all objects of the class, so its functions get the app as an argument.
        // They copy the local helper, since the map outlives this call.
        static const RegisterMap map({
            registerColumn<u32>(0, reg(1, "Request").reads([=](RequestTable& app) {
                return counted(app, 0);
            })).reportedAs(RegTypeBLOCK),
            registerColumn<u32>(1, reg(1, "Number").reads([=](RequestTable& app) { return counted(app, 1); })),
        });
        return map;
    }
    u32 reads[2] = {};
};

TEST(BlockRegisters, OfATableAreReadOnlyAsBlocks)
{
    static_assert(AnswersFromTable<RequestTable>);
    const test::TestDevice device{[](AppCatalog& catalog) { catalog.add<RequestTable>(AppType::System); }};
    const auto app = getAppAs<RequestTable>(0);

    EXPECT_EQ(readRegisterAsPointer({0, 0, 1}), 0xBEEFu);
    EXPECT_EQ(regPointerAt(0, 1, 1), 0u);
    // The type is checked before the value is read: a read in vain would already count.
    EXPECT_EQ(app->reads[1], 0u) << "a number is not read for a handle";
    EXPECT_EQ(regPointerAt(0, 0, 2), 0u);
    // Index 2 has no row, so the count is still 1 from the first read. This must be checked before
    // the raw read below, which reads the request again.
    EXPECT_EQ(app->reads[0], 1u);

    RegValueBuffer raw;
    EXPECT_EQ(readRegisterRaw({0, 0, 1}, raw), RegTypeBLOCK);
    EXPECT_EQ(regU32({0, 1, 1}), 0xBEEFu);
    EXPECT_EQ(readRegisterRaw({0, 2, 1}, raw), RegTypeInvalid);
}

/// An app that answers one array in code of its own, over a table: its code decides, for every reader.
struct OwnFloats : test::ProbeApp {
    using ProbeApp::ProbeApp;
    // Has to agree with ReadRegister below: the array is reported as ULONG, and the read gives a
    // 4-byte 77. Other arrays go on to the base class and its table.
    RegType GetArrayType(u32 array) override
    {
        return array == RegTypeFLOAT ? RegTypeULONG : ProbeApp::GetArrayType(array);
    }
    u32 ReadRegister(u32 array, u32 index, Bytes to) override
    {
        return array == RegTypeFLOAT ? copyBytes(to, bytesOf(u32{77})) : ProbeApp::ReadRegister(array, index, to);
    }
};

/// Its code is its base's: a class between it and the base app decides for it too.
struct OwnFloatsKind : OwnFloats {
    using OwnFloats::OwnFloats;
};

TEST(OwnDispatch, DecidesBeforeTheAppsTable)
{
    // Overriding the dispatch takes a class off the direct way through the table, and a class
    // derived from it stays off, even though it overrides nothing itself.
    static_assert(AnswersFromTable<test::ProbeApp> && !AnswersFromTable<OwnFloats>);
    static_assert(!AnswersFromTable<OwnFloatsKind>);
    test::TestDevice device{[](AppCatalog& catalog) { catalog.add<OwnFloatsKind>(test::ProbeApp::type); }};
    const u8 at = device.addApp(test::ProbeApp::type);
    // Reaches the probe's own float cell, yet the reads below give 77: the override hides the
    // table's value from raw and converting readers alike.
    writeRegister({at, RegTypeFLOAT, 0}, bytesOf(4.5f));
    writeRegister({at, RegTypeUINT, 0}, bytesOf(u16{9}));

    RegValueBuffer raw;
    EXPECT_EQ(readRegisterRaw({at, RegTypeFLOAT, 0}, raw), RegTypeULONG);
    EXPECT_EQ(load<u32>(raw), 77u);
    EXPECT_EQ(regFloat({at, RegTypeFLOAT, 0}), 77.0f);
    EXPECT_EQ(regU16({at, RegTypeUINT, 0}), 9u);
    EXPECT_EQ(readRegisterRaw({at, RegTypeRECORD, 0}, raw), RegTypeInvalid) << "its table's record is still too large";

    // A poller's register, found once, is still read through the app's code at every pass.
    ResolvedRegister resolved({at, RegTypeFLOAT, 0});
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(resolved.readRaw(raw), RegTypeULONG);
        EXPECT_EQ(readRegisterAs<float>(resolved), 77.0f);
    }
}

TEST(DottedAddress, IsThreeNumbersInRange)
{
    // The largest index that fits; app and array go up to 255, as the refused 256 in either place
    // shows.
    EXPECT_EQ(parseDottedAddress("255.7.65535"), RegAddr(255, 7, 65535));
    // The whole text has to match: signs, blanks, hexadecimal digits, missing parts and trailing
    // characters are refused, even where the number itself would be in range, as in "0.0.-0".
    for (const char* bad : {"", "1.2", "1,2,3", "256.0.0", "0.256.0", "0.0.65536", "-1.0.0", "1..2", "0.0.4junk",
                            "+0.0.4", "0.0.4.1", "0.0.-0", " 0.0.4", "0.0.4 ", "0.0.0x4"})
        EXPECT_EQ(parseDottedAddress(bad), std::nullopt) << bad;
}

} // namespace
} // namespace qd
