/*
 * Tracks each tank's level minute by minute, recognises a withdrawal by how fast the level falls,
 * and totals it as a ticket. StepTransfer drives this: it shifts the histories, derives the rates
 * and moves the state between Idle, Rising, Transfer and Settling. InitHistories must have filled
 * the histories first. All working data lives in the Tank, where entry 0 of a history is the
 * current minute and a falling level gives a negative rate. StartTransfer fixes the opening
 * figures, TakeSample adds to the sums, and CloseTicket computes the result from reference levels
 * that StepTransfer has just set.
 */
#include "control/oil/OilXferApp.h"

#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/equations/CrudeOil1980.h"
#include "qdCommon/Time.h"

#include <cmath>
#include <numeric>

namespace qd {

using namespace oil;

namespace {

constexpr float perMinute = 0.016666668f;
constexpr float thirdOf = 0.33333334f;
constexpr float eleventhOf = 0.09090909f;
// The idle reference is averaged together with this many entries, so eleventhOf has to stay one
// over this number plus one.
constexpr u32 referenceEntries = 10;

/// The working parameters: the selected profile's, copied into profile 3, with the counts of the averages held to
/// what the histories hold. The thresholds are always profile 3's own.
DetectionProfile& selectProfile(Tank& tank)
{
    DetectionProfile& working = tank.profiles[3];
    if (tank.profile < 3) {
        const DetectionProfile& chosen = tank.profiles[tank.profile];
        working.minimumRiseRate = chosen.minimumRiseRate;
        working.risingBand = chosen.risingBand;
        working.idleBand = chosen.idleBand;
        working.samples = chosen.samples;
        working.smoothingMinutes = chosen.smoothingMinutes;
    }
    // The floor of 1 prevents division by zero and keeps the checks over the latest rates from
    // passing with no rate at all. NaN would go through the clamp, so it becomes 1 first. For
    // example, 0.4 gives 1 and 35 gives 20.
    const auto held = [](float count) { return std::isfinite(count) ? std::clamp(count, 1.0f, 20.0f) : 1.0f; };
    working.samples = held(working.samples);
    working.smoothingMinutes = held(working.smoothingMinutes);
    tank.transferRate = working.transferRate;
    tank.riseThreshold = working.riseThreshold;
    return working;
}

// Drops the fraction, so 4.9 counts as 4. The parameter must already be held by selectProfile,
// because converting a negative or NaN float to unsigned is undefined.
u32 countOf(float parameter)
{
    return static_cast<u32>(parameter);
}

float sumOf(const float* entries, u32 count)
{
    return std::accumulate(entries, entries + count, 0.0f);
}

template <class T>
void shiftIn(T (&history)[historyLength], T entry)
{
    // The ranges overlap, so the copy runs from the end; the oldest entry drops out.
    std::copy_backward(history, history + historyLength - 1, history + historyLength);
    history[0] = entry;
}

float minutesSince(const Tank& tank, u32 entry)
{
    // The difference is taken in 64 signed bits, so an entry later than the scan time gives
    // negative minutes instead of wrapping to a huge number.
    return static_cast<float>(s64{tank.scanTime} - s64{tank.times[entry]}) * perMinute;
}

/// The change of the averaged level 1 from history entry j to now, per minute, times 1000; 0 without time between.
float rateOver(const Tank& tank, u32 j)
{
    // An average that fell by 0.05 over 4 minutes gives -0.05 / 4 * 1000 = -12.5.
    const float minutes = minutesSince(tank, j);
    return minutes != 0 ? (tank.averagedLevel1[0] - tank.averagedLevel1[j]) / minutes * 1000 : 0.0f;
}

void shiftHistories(Tank& tank, u32 k)
{
    // The change must be taken before the previous level is overwritten on the next line.
    tank.minuteChange = tank.level1 - tank.previousMinuteLevel1;
    tank.previousMinuteLevel1 = tank.level1;
    // The new average weighs the current level with the k averages before it, not with raw levels.
    // With k = 4, a level of 10 and earlier averages of 5, it is (10 + 20) / 5 = 6.
    const float w = 1.0f / static_cast<float>(k + 1);
    const float averaged1 = w * (tank.level1 + sumOf(tank.averagedLevel1, k));
    const float averaged2 = w * (tank.level2 + sumOf(tank.averagedLevel2, k));
    shiftIn(tank.averagedLevel1, averaged1);
    shiftIn(tank.averagedLevel2, averaged2);
    shiftIn(tank.rawLevel1, tank.level1);
    // The latest rates are repeated as placeholders. updateRate then overwrites entry 0, except
    // that the smoothed rate keeps its old value during a transfer.
    shiftIn(tank.rate, tank.rate[0]);
    shiftIn(tank.smoothedRate, tank.smoothedRate[0]);
    shiftIn(tank.times, tank.scanTime);
}

void fill(float (&history)[historyLength], float value)
{
    std::fill(std::begin(history), std::end(history), value);
}

// Sets the band that counts as stable and the rate of this minute, both by state. It needs the
// histories already shifted, since it writes into entry 0.
void updateRate(Tank& tank, const DetectionProfile& p)
{
    const u32 k = countOf(p.smoothingMinutes);
    const auto windowRate = [&] {
        tank.rate[0] = rateOver(tank, k - 1);
        tank.smoothedRate[0] = sumOf(tank.rate, k) / static_cast<float>(k);
    };
    switch (tank.state) {
    case TransferState::Idle:
        tank.upperBand = p.idleBand;
        tank.lowerBand = -p.idleBand;
        windowRate();
        break;
    case TransferState::Rising:
        tank.upperBand = p.risingBand;
        tank.lowerBand = -p.risingBand;
        windowRate();
        break;
    case TransferState::Transfer:
        // No smoothed rate lies in this band.
        tank.upperBand = -1.0f;
        tank.lowerBand = 1.0f;
        // During a transfer the raw change since the last scan is used without averaging, so the
        // end of the fall shows at once.
        tank.rate[0] = tank.minuteChange * 1000;
        break;
    case TransferState::Settling: {
        tank.upperBand = 3 * p.idleBand;
        tank.lowerBand = -3 * p.idleBand;
        windowRate();
        // Whole minutes since StepTransfer saw the fall stop and set endTime; 119 seconds count as
        // 1.
        const u32 settled = (tank.scanTime - tank.endTime) / 60;
        if (settled >= tank.settleMinutes) {
            tank.reset = 1;
            fill(tank.averagedLevel1, tank.level1);
        }
        // Replaces the window rate after it went into the smoothed rate. If the settle time has
        // just run out, the averages are all equal by now and this gives 0.
        tank.rate[0] = rateOver(tank, std::min<u32>(tank.settleMinutes, historyLength - 1));
        break;
    }
    }
}

// A NaN rate fails both comparisons, so it never counts as stable.
bool allWithin(const float* rates, u32 n, float lowest, float highest)
{
    return std::all_of(rates, rates + n, [&](float rate) { return rate >= lowest && rate <= highest; });
}

// Clears the old transfer code before setting the new one: 1 when a transfer opens, 2 when its
// ticket closes.
void setTransferBits(Tank& tank, u16 code)
{
    tank.alarmWord = static_cast<u16>((tank.alarmWord & ~transferBits) | code);
}

/// The rate of a rise over the last minute, per minute times 1000.
void noteRisingRate(Tank& tank)
{
    // Entry 1 is the previous scan, so the histories must have been shifted this minute.
    const float minutes = minutesSince(tank, 1);
    tank.risingRate = minutes != 0 ? tank.minuteChange / minutes * 1000 : 0.0f;
}

} // namespace

// Makes the past look flat at the present level, so that the first rates come out as 0 and not as
// a jump from old data.
void CoilxferApp::InitHistories(Tank& tank, LocalSeconds now)
{
    fill(tank.averagedLevel1, tank.level1);
    fill(tank.rawLevel1, tank.level1);
    fill(tank.averagedLevel2, tank.level2);
    fill(tank.rate, 0.0f);
    fill(tank.smoothedRate, 0.0f);
    // The entries are spaced a minute apart going back, so that rates have time to divide by from
    // the first scan.
    for (u32 i = 0; i < historyLength; ++i)
        tank.times[i] = now - secondsPerMinute * i;
    tank.referenceLevel1 = tank.previousMinuteLevel1 = tank.level1;
    tank.referenceLevel2 = tank.level2;
    // The flag is used up here: it spares the day's opening volumes once, and the next call sets
    // them anew.
    if (!std::exchange(tank.dayGoesOn, false)) {
        tank.openingVolume1 = tank.volume1;
        tank.openingVolume2 = tank.volume2;
    }
    // A transfer that a start resumed goes on.
    if (!tank.transferOpen)
        tank.state = TransferState::Idle;
    tank.historiesReady = 1;
}

// The reset flag that the settle time sets is cleared as the minute begins, so that it closes the ticket this minute.
void CoilxferApp::StepTransfer(Tank& tank)
{
    tank.reset = 0;
    const DetectionProfile& p = selectProfile(tank);
    const u32 k = countOf(p.smoothingMinutes);
    const u32 n = countOf(p.samples);
    shiftHistories(tank, k);
    updateRate(tank, p);

    const bool stable = allWithin(tank.smoothedRate, n, tank.lowerBand, tank.upperBand);
    // A rise needs both height above the reference and n smoothed rates in a row that are fast
    // enough, so one high reading is not enough.
    const bool rising =
        tank.level1 >= tank.referenceLevel1 + tank.riseThreshold &&
        std::all_of(tank.smoothedRate, tank.smoothedRate + n, [&](float rate) { return rate >= p.minimumRiseRate; });
    if (stable || tank.reset) {
        tank.reset = 0;
        if (tank.state == TransferState::Idle) {
            // The reference follows the level only while the tank is idle. From 100, with ten
            // averages of 111, it becomes (100 + 1110) / 11 = 110.
            tank.referenceLevel1 = (tank.referenceLevel1 + sumOf(tank.averagedLevel1, referenceEntries)) * eleventhOf;
            tank.referenceLevel2 = (tank.referenceLevel2 + sumOf(tank.averagedLevel2, referenceEntries)) * eleventhOf;
        } else {
            // The new reference comes from the last three raw levels. It has to be set before
            // CloseTicket, which uses it as the closing level.
            tank.referenceLevel1 = sumOf(tank.rawLevel1, 3) * thirdOf;
            tank.referenceLevel2 = tank.level2;
            fill(tank.averagedLevel1, tank.referenceLevel1);
            fill(tank.averagedLevel2, tank.referenceLevel2);
        }
        if (tank.state == TransferState::Rising)
            noteRisingRate(tank);
        if (tank.state == TransferState::Transfer || tank.state == TransferState::Settling) {
            CloseTicket(tank);
            tank.transferOpen = 0;
            setTransferBits(tank, 2);
        }
        tank.state = TransferState::Idle;
    } else if (rising) {
        if (tank.state == TransferState::Rising) {
            // The reference level stays at its value from before the rise, so the top of the rise
            // is tracked separately as the start level of a transfer that follows.
            tank.risingReference = sumOf(tank.rawLevel1, k) / static_cast<float>(k);
            noteRisingRate(tank);
        } else if (tank.state == TransferState::Idle) {
            tank.state = TransferState::Rising;
        }
    }

    const float rate = tank.rate[0];
    const float threshold = -tank.transferRate;
    // With a transfer rate of 20, a rate of -30 is a withdrawal and -10 is not. A settling tank
    // that reaches the threshold again goes back to Transfer under the same ticket.
    if (rate >= threshold) {
        if (tank.state == TransferState::Idle || tank.state == TransferState::Rising)
            return;
        if (tank.state == TransferState::Settling) {
            if (rate == threshold)
                tank.state = TransferState::Transfer;
            return;
        }
    } else if (tank.state == TransferState::Settling) {
        tank.state = TransferState::Transfer;
        return;
    }
    if (!tank.transferOpen) {
        // The state is passed before it changes, because StartTransfer picks its start levels by
        // whether the tank was rising.
        StartTransfer(tank, tank.state);
        transferStarted_ = true;
        tank.state = TransferState::Transfer;
        setTransferBits(tank, 1);
        tank.transferOpen = 1;
    }
    // While either status input is 1, these two ticket types keep the transfer running and
    // sampling even when the level stops falling.
    const bool heldOpen = (tank.ticketType == 2 || tank.ticketType == 4) && (tank.statusA == 1 || tank.statusB == 1);
    if (rate > threshold && !heldOpen) {
        tank.state = TransferState::Settling;
        tank.endTime = tank.scanTime;
        // Levelling the averages keeps the fall itself out of the rates that decide whether the
        // tank has settled.
        fill(tank.averagedLevel1, tank.level1);
        return;
    }
    TakeSample(tank);
}

void CoilxferApp::TakeSample(Tank& tank)
{
    tank.temperatureSum += tank.temperature;
    ++tank.temperatureCount;
    if (tank.bswPresent) {
        tank.bswSum += tank.bswValue;
        ++tank.bswCount;
    }
    if (tank.gravityPresent) {
        const float api = crudeApiAt60FromReading(tank.temperature, tank.gravityReading);
        // Readings that can't be converted are left out of both sum and count, so they don't
        // distort the average.
        if (api != static_cast<float>(notConverged1980)) {
            tank.apiSum += api;
            ++tank.apiCount;
        }
    }
    tank.volumeChange = tank.startVolume1 - tank.volume1;
}

void CoilxferApp::StartTransfer(Tank& tank, TransferState was)
{
    tank.startTime = tank.scanTime;
    tank.startTemperature = tank.temperature;
    tank.ticketType = tank.input5 = tank.input6 = tank.input7 = tank.input8 = tank.input9 = tank.input10 =
        tank.input11 = tank.input12 = 0;
    tank.endTime = 0;
    tank.endTemperature = tank.averageTemperature = tank.apiAt60 = tank.bsw = tank.ctl = 0;
    tank.openingLevel1 = tank.closingLevel1 = tank.level1Drop = tank.netStandardVolume = tank.grossVolume1 = 0;
    tank.grossStandardVolume = tank.volume2Transferred = 0;
    tank.openingLevel2 = tank.closingLevel2 = tank.level2Drop = tank.totalGross = 0;
    const bool wasRising = was == TransferState::Rising;
    // After a rise the idle reference is too low, since it was not updated meanwhile; the tracked
    // top of the rise is used instead.
    tank.startLevel1 = wasRising ? tank.risingReference : tank.referenceLevel1;
    tank.startLevel2 = wasRising ? tank.averagedLevel2[0] : tank.referenceLevel2;
    tank.startVolume2 = tank.volume2 > 0 ? LevelToVolume(tank, tank.startLevel2) : 0.0f;
    // LevelToVolume gives the volume of both liquids, so startVolume2 must be known first: 100 in
    // all with 10 of the second leaves 90.
    tank.startVolume1 = tank.volume1 > 0 ? LevelToVolume(tank, tank.startLevel1) - tank.startVolume2 : 0.0f;
    tank.temperatureSum = tank.bswSum = tank.apiSum = 0;
    tank.temperatureCount = tank.bswCount = tank.apiCount = 0;
}

// A ticket without a sample (a transfer that ended in the minute it began) takes the end temperature as its
// average, and a result without samples to divide is 0.
void CoilxferApp::CloseTicket(Tank& tank)
{
    tank.justTicketed = 1;
    // The operands for every tank's ticket come from the first tank's record.
    const TankRecord& common = tanks_[0];
    tank.input2 = common.commonInputs[2];
    tank.input3 = common.commonInputs[3];
    tank.ticketType = common.commonInputs[4];
    tank.input5 = common.commonInputs[5];
    tank.input6 = common.commonInputs[6];
    tank.input7 = common.commonInputs[7];
    tank.input8 = common.commonInputs[8];
    tank.input9 = common.commonInputs[9];
    tank.input10 = common.commonInputs[10];
    tank.input11 = common.commonInputs[11];
    tank.input12 = common.commonInputs[12];
    tank.endTime = tank.scanTime;
    ++tank.ticketCount;
    ++tank.ticketsSinceDaily;

    tank.averageTemperature = tank.temperatureCount ? tank.temperatureSum / tank.temperatureCount : tank.temperature;
    // Readings are in hundredths of a percent: two that sum to 100 average to 0.5 percent.
    if (tank.bswPresent)
        tank.bsw = tank.bswCount ? tank.bswSum * 0.01f / tank.bswCount : 0.0f;
    else
        tank.bsw = tank.bswValue * 0.01f;
    if (tank.gravityPresent) {
        tank.apiAt60 = tank.gravityReading > 0 && tank.apiCount ? tank.apiSum / tank.apiCount : 0.0f;
    } else {
        const float degF = tank.fixedGravityTemperature == 1 ? tank.gravityTemperature : tank.averageTemperature;
        tank.apiAt60 = crudeApiAt60FromObservedApi(degF, tank.gravityReading);
    }
    tank.openingLevel1 = tank.startLevel1;
    tank.closingLevel1 = tank.referenceLevel1;
    tank.openingLevel2 = tank.startLevel2;
    tank.closingLevel2 = tank.referenceLevel2;
    tank.level1Drop = std::max(0.0f, tank.startLevel1 - tank.referenceLevel1);
    tank.level2Drop = std::max(0.0f, tank.startLevel2 - tank.referenceLevel2);

    tank.volume2Transferred = std::max(0.0f, tank.startVolume2 - LevelToVolume(tank, tank.referenceLevel2));
    tank.volume2Today += tank.volume2Transferred;
    float gross = 0;
    // For example 500 at the start, 200 at the end and 20 of the second liquid give 280. Without a
    // start volume the gross stays 0.
    if (tank.startVolume1 > 0)
        gross =
            LevelToVolume(tank, tank.startLevel1) - LevelToVolume(tank, tank.referenceLevel1) - tank.volume2Transferred;
    // The day counts a rise as it was; the ticket shows none.
    tank.volume1Today += gross;
    tank.grossVolume1 = std::max(0.0f, gross);
    tank.totalGross = tank.grossVolume1 + tank.volume2Transferred;
    tank.endTemperature = tank.temperature;
    // Without a gravity the factor keeps the 0 from StartTransfer, and both standard volumes
    // become 0.
    if (tank.apiAt60 > 0)
        tank.ctl = crudeCtlFromApiGravity(tank.averageTemperature, tank.apiAt60);
    tank.grossStandardVolume = tank.grossVolume1 * tank.ctl;
    tank.netStandardVolume = (1 - tank.bsw * 0.01f) * tank.grossStandardVolume;
    tank.changed = true;
}

// Without the tank gauge the volume is in proportion to the level, as the tank's latest good reading has it. A tank
// number that names none of the gauge's tanks (0 among them) has no volume at any level.
float CoilxferApp::LevelToVolume(const Tank& tank, float level)
{
    if (links_.volumeAtLevel) {
        const u32 slot = findAppOfType(AppType::TankGauge);
        if (const AppRef gauge = slot < getAppCount() ? getApp(slot) : AppRef()) {
            const AppLock lock(*gauge);
            // Tank number 0 wraps to the largest u32 here, so the comparison with the tank count
            // rejects it.
            const u32 index = tank.tankNumber - 1u;
            return index < regU16(TankRegister::tankCount.in(slot)) ? links_.volumeAtLevel(*gauge, index, level) : 0.0f;
        }
    }
    // With level 120 and volumes of 190 and 10, a level of 60 gives 60 * 200 / 120 = 100.
    return tank.level1 != 0 ? level * (tank.volume1 + tank.volume2) / tank.level1 : 0.0f;
}

} // namespace qd
