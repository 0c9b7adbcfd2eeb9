#include "web/records/TubeExports.h"
#include "framework/Registers.h"
#include "measurement/orifice/OrificeFixture.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Glossary.h"
#include "web/records/RecordsApi.h"

#include <ctime>
#include <fmt/format.h>

namespace qd::test {
namespace {

using namespace glossary;
using records::MeterKind;

const std::string blanks(32, ' ');
const std::string dailyHeader = "25,Date/Time,DP,SP,TF,Volume,Integral,Energy,Alarms,DP Min,DP Max," + blanks +
                                "DP Percent Low,DP Percent Hi,SP Min,SP Max,SP Percent Low,SP Percent Hi,TF Min,TF "
                                "Max,TF Percent Low,TF Percent Hi," +
                                blanks + "Contract Hr,Period Time,Flow Time,Back Flow,SN";
const std::string logHeader = "11,Date/Time,DP,SP,TF,Integral,Volume,Energy,Alarms,Flow Time,Period Time,SN";

/// The fields of an export after its header, a record's worth at a time.
std::vector<std::vector<std::string>> recordsOf(const std::string& text)
{
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma - start));
        if (comma == text.npos)
            break;
        start = comma + 1;
    }
    const size_t columns = std::stoul(fields.at(0));
    std::vector<std::vector<std::string>> records;
    for (size_t at = 1 + columns; at + columns <= fields.size(); at += columns)
        records.emplace_back(fields.begin() + at, fields.begin() + at + columns);
    EXPECT_EQ((fields.size() - 1) % columns, 0u) << text.substr(0, 300);
    return records;
}

std::string dateOf(u32 seconds)
{
    const std::time_t time = seconds;
    std::tm parts{};
    gmtime_r(&time, &parts);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900,
                       parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string real(float value)
{
    return fmt::format("{:9.3f}", value);
}

/// The codes of a differential run's alarm bits, from bit 7 of the second byte down to bit 0 of the third; external
/// power present (bit 3 of the first byte) is no alarm.
std::string alarmCodes(const AlarmBytes& alarms)
{
    constexpr std::string_view codes[24] = {"AH", "AL", "DH", "DL", "ZF", "BF", "RS", "AC", "TE", "AE", "DE", "LC",
                                            "",   "AN", "MG", "CE", "",   "",   "",   "",   "FH", "FL", "TH", "TL"};
    const u8 ordered[3] = {alarms.bytes[1], alarms.bytes[0], alarms.bytes[2]};
    std::string text;
    for (u32 bit = 0; bit < 24; ++bit)
        if (ordered[bit / 8] >> (7 - bit % 8) & 1 && !codes[bit].empty())
            text += fmt::format("{} ", codes[bit]);
    return text;
}

/// An orifice run at a steady flow, with hourly log periods and a contract day from 9:00.
struct OrificeExports : OrificeFixture {
    OrificeExports() : OrificeFixture(addOrificeApps) {}

    template <class Record>
    std::optional<Record> recordAt(AppRegister log, u16 sequence) const
    {
        std::vector<u8> bytes(getRegisterSize(slot, log.array));
        if (readRegister({slot, log.array, sequence}, bytes) < sizeof(Record))
            return std::nullopt;
        const auto record = load<Record>(bytes);
        return record.sequence == sequence && record.time != 0 ? std::optional(record) : std::nullopt;
    }

    /// The numbers of the closed records that the run's record registers hold, oldest first.
    template <class Record>
    std::vector<u16> closedRecords(AppRegister log, AppRegister running) const
    {
        std::vector<u16> sequences;
        for (u16 sequence = regU16(running.in(slot)) - 1; recordAt<Record>(log, sequence); --sequence)
            sequences.insert(sequences.begin(), sequence);
        return sequences;
    }

    static u16 sequenceOf(const std::vector<std::string>& fields)
    {
        return static_cast<u16>(std::stoul(fields.back()));
    }

    /// Checks each exported record against the run's record of its number, and returns the numbers in order.
    template <class Record>
    std::vector<u16> checkExported(const std::string& text, AppRegister log,
                                   const std::function<std::vector<std::string>(const Record&)>& fieldsOf) const
    {
        std::vector<u16> exported;
        for (const auto& fields : recordsOf(text)) {
            exported.push_back(sequenceOf(fields));
            const auto record = recordAt<Record>(log, exported.back());
            if (!record) {
                ADD_FAILURE() << "no record " << exported.back();
                continue;
            }
            EXPECT_EQ(fields, fieldsOf(*record));
        }
        return exported;
    }
};

TEST_F(OrificeExports, CarryEveryClosedRecordAsTheRunsRecordRegistersHoldIt)
{
    // A new run has its running day and period alone, which are never shown.
    EXPECT_EQ(webAppCollectDailyTubeData(slot, 0), dailyHeader);
    EXPECT_EQ(webAppCollectLogTubeData(slot, 0), logHeader);

    startReferenceFlow();
    writeRegU8(meterRun::contractHour.in(slot), 9);
    writeRegU32(meterRun::logPeriod.in(slot), 3600);
    device.step(51 * 3600 + 1200);

    const std::string daily = webAppCollectDailyTubeData(slot, 0);
    ASSERT_TRUE(daily.starts_with(dailyHeader + ","));
    const auto dailyFields = [](const TubeDailyRecord& record) {
        return std::vector<std::string>{
            dateOf(record.time),
            real(record.meter.average),
            real(record.pressure.average),
            real(record.temperature.average),
            real(record.volume),
            real(record.meterValue),
            real(record.energy),
            alarmCodes(record.alarms),
            real(record.meter.min),
            real(record.meter.max),
            real(record.meter.percentLow),
            real(record.meter.percentHigh),
            real(record.pressure.min),
            real(record.pressure.max),
            real(record.pressure.percentLow),
            real(record.pressure.percentHigh),
            real(record.temperature.min),
            real(record.temperature.max),
            real(record.temperature.percentLow),
            real(record.temperature.percentHigh),
            std::to_string(record.contractHour),
            std::to_string(record.periodSeconds),
            std::to_string(record.flowSeconds),
            std::to_string(record.backFlowSeconds),
            std::to_string(record.sequence),
        };
    };
    const auto exportedDays = checkExported<TubeDailyRecord>(daily, meterRun::dailyRecords, dailyFields);
    const auto closedDays = closedRecords<TubeDailyRecord>(meterRun::dailyRecords, meterRun::dailySequence);
    EXPECT_EQ(exportedDays, closedDays);
    ASSERT_GE(closedDays.size(), 2u);
    // A whole day of the reference flow, in thousands of cubic feet.
    EXPECT_NEAR(recordAt<TubeDailyRecord>(meterRun::dailyRecords, closedDays.back())->volume,
                referenceScfPerHour * 24 / 1000, 0.5);

    const std::string log = webAppCollectLogTubeData(slot, 0);
    ASSERT_TRUE(log.starts_with(logHeader + ","));
    const auto logFields = [](const TubeLogRecord& record) {
        return std::vector<std::string>{
            dateOf(record.time),
            real(record.meterAverage),
            real(record.pressure),
            real(record.temperature),
            real(record.meterValue),
            real(record.volume),
            real(record.energy),
            alarmCodes(record.alarms),
            std::to_string(record.flowSeconds),
            std::to_string(record.periodSeconds),
            std::to_string(record.sequence),
        };
    };
    const auto exportedPeriods = checkExported<TubeLogRecord>(log, meterRun::logRecords, logFields);
    const auto closedPeriods = closedRecords<TubeLogRecord>(meterRun::logRecords, meterRun::logSequence);
    EXPECT_EQ(exportedPeriods, closedPeriods);
    EXPECT_GE(closedPeriods.size(), 51u);

    // Of the last closed days: the daily records of those days, and the log periods from the first of them on.
    const auto lastDays = recordsOf(webAppCollectDailyTubeData(slot, 2));
    ASSERT_EQ(lastDays.size(), 2u);
    EXPECT_EQ(sequenceOf(lastDays[0]), closedDays.rbegin()[1]);
    EXPECT_EQ(sequenceOf(lastDays[1]), closedDays.back());
    const auto lastPeriods = recordsOf(webAppCollectLogTubeData(slot, 1));
    ASSERT_FALSE(lastPeriods.empty());
    EXPECT_EQ(sequenceOf(lastPeriods.front()),
              recordAt<TubeDailyRecord>(meterRun::dailyRecords, closedDays.back())->firstLog);
    EXPECT_EQ(sequenceOf(lastPeriods.back()), closedPeriods.back());

    // What was exported before a restart is exported alike after it.
    device.restart();
    EXPECT_EQ(webAppCollectDailyTubeData(slot, 0), daily);
    EXPECT_EQ(webAppCollectLogTubeData(slot, 0), log);
}

TEST_F(OrificeExports, ASlotWithoutAMeterRunExportsNothing)
{
    device.step(2 * 3600);
    ASSERT_NE(webAppCollectLogTubeData(slot, 0), logHeader);
    for (const int other : {slot - 1, 0, 255, -1, 300}) {
        EXPECT_EQ(webAppCollectDailyTubeData(other, 0), "") << other;
        EXPECT_EQ(webAppCollectLogTubeData(other, 0), "") << other;
        EXPECT_EQ(webAppCollectEventTubeData(other, 0), "") << other;
    }
}

TEST_F(OrificeExports, EventsComeInWordsEachWithItsNumber)
{
    set(meterRun::heatingValue, 1040.5);
    const std::string text = webAppCollectEventTubeData(slot, 0);
    ASSERT_TRUE(text.starts_with("5,Date/Time,Event,Old Value,New Value,SN,")) << text;
    const auto events = recordsOf(text);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(sequenceOf(events.back()), regU16(meterRun::eventSequence.in(slot)));
    EXPECT_EQ(events.back()[0], dateOf(nowSeconds()));

    // Of the last closed day and the running one: the events from 9:00 yesterday on, and none before.
    writeRegU8(meterRun::contractHour.in(slot), 9);
    for (const float value : {1041.5f, 1042.5f}) {
        device.step(secondsPerDay);
        set(meterRun::heatingValue, value);
    }
    const auto lastDays = recordsOf(webAppCollectEventTubeData(slot, 1));
    ASSERT_FALSE(lastDays.empty());
    const auto timeOf = [&](u16 sequence) { return recordAt<TubeEventRecord>(meterRun::eventRecords, sequence)->time; };
    const LocalSeconds yesterday =
        (nowSeconds() - 9 * secondsPerHour) / secondsPerDay * secondsPerDay - secondsPerDay + 9 * secondsPerHour;
    EXPECT_GE(timeOf(sequenceOf(lastDays.front())), yesterday);
    EXPECT_LT(timeOf(sequenceOf(lastDays.front()) - 1), yesterday);
    EXPECT_EQ(sequenceOf(lastDays.back()), regU16(meterRun::eventSequence.in(slot)));
}

TEST(TubeExportText, AlarmCodesFollowTheBitsFromTheSecondByteOn)
{
    EXPECT_EQ(records::formatTubeAlarmFlags(MeterKind::Differential, {0x80, 0x01, 0}), "AH CE ");
    EXPECT_EQ(records::formatTubeAlarmFlags(MeterKind::Differential, {0, 0, 0xFF}), "AS FH FL TH TL ");
    EXPECT_EQ(records::formatTubeAlarmFlags(MeterKind::Linear, {0x20, 0, 0xC0}), "UH CM ID ");
    EXPECT_EQ(records::formatTubeAlarmFlags(MeterKind::Coriolis, {0, 0, 0}), "");
    // A healthy site has external power in every second: its records carry the bit, and show no alarm for it.
    const auto healthy = AlarmBytes::of(TubeAlarm::ExternalPower);
    EXPECT_EQ(records::formatTubeAlarmFlags(MeterKind::Differential, {healthy.bytes[1], healthy.bytes[0], 0}), "");
    const auto charger = AlarmBytes::of(Flags<TubeAlarm>::fromWord(0x18));
    EXPECT_EQ(records::formatTubeAlarmFlags(MeterKind::Linear, {charger.bytes[1], charger.bytes[0], 0}), "LC ");
}

TEST(TubeExportText, EachKindOfMeterHasItsHeaders)
{
    using records::TubeLog;
    using enum MeterKind;
    EXPECT_EQ(records::meterKindOf(AppType::OrificeRun), Differential);
    EXPECT_EQ(records::meterKindOf(AppType::LinearRun), Linear);
    EXPECT_EQ(records::meterKindOf(AppType::CoriolisRun), Coriolis);
    EXPECT_EQ(records::meterKindOf(AppType::LiquidRun), Liquid);
    EXPECT_EQ(records::exportHeader(TubeLog::Daily, Differential), dailyHeader);
    EXPECT_EQ(records::exportHeader(TubeLog::Daily, Liquid),
              "25,Start Date/Time,End Date/Time,Pulses,PF,TF,Indicated Volume,Net Standard Volume,Energy,Alarms,Pulse "
              "Min,Pulse Max," +
                  blanks +
                  "IV Percent Low,IV Percent Hi,PF Min,PF Max,PF Percent Low,PF Percent Hi,TF Min,TF Max,TF Percent "
                  "Low,TF Percent Hi," +
                  blanks + "Contract Hr,Period Time,Flow Time,SN");
    EXPECT_EQ(records::exportHeader(TubeLog::Log, Coriolis),
              "11,Date/Time,Count,SP,TF,Mass,Volume,Energy,Alarms,Flow Time,Period Time,SN");
    EXPECT_EQ(records::exportHeader(TubeLog::Log, Liquid),
              "12,Start Date/Time,End Date/Time,Pulses,PF,TF,Indicated Volume,Net Standard Volume,Energy,Alarms,Flow "
              "Time,Period Time,SN");
}

} // namespace
} // namespace qd::test
