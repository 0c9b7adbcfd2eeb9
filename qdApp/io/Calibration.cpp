/*
 * Keeps a calibration record per channel and changes it by steps. TakeReading collects a bias or
 * points in a working copy, CommitWork makes a complete record of them, and Store saves that to
 * the channel's file before it replaces the stored one and queues the change. ReportChanges later
 * hands the queue to the meter runs. Records stay in the channel's own unit; the scale is applied
 * to what comes in from steps and goes out to fields and events.
 */
#include "io/Calibration.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

#include <fmt/core.h>

#include <cmath>

namespace qd {
namespace {

using Bit = CalRecord::Bit;
constexpr Flags<Bit> modeBits = {Bit::Calibrated, Bit::Factory};

void setMode(CalRecord& record, Bit mode)
{
    record.state.clear(modeBits);
    record.state.set(mode);
}

/// A technician who finds an input back on its factory values has to learn why, and from which file.
void reportLostCalibration(std::string_view path)
{
    writeSystemLog(fmt::format("Calibration lost, file damaged: {}", path));
}

InputCalibration forEventLog(const CalRecord& record, Flags<Bit> steps, UnitScale scale)
{
    // A bias is a difference, so it takes the factor but not the offset: with a factor of 5/9 and
    // an offset of -17.78, a bias of 9 is shown as 5, not -12.78.
    InputCalibration shown{(record.state & modeBits) | steps, static_cast<float>(record.baseValue * scale.factor)};
    for (u32 point = 0; point < CalRecord::pointCount; ++point)
        shown.applied[point] = scale.shown(record.applied[point]);
    return shown;
}

} // namespace

void C_Multi_MP_Cal_Cfg::SetFactoryRange(float low, float high, u32 channel)
{
    CalRecord& record = channels_[channel].factory;
    // A range of 0 to 1500 gives 0, 375, 750, 1125 and 1500, as reference and as reading. The
    // slopes stay 0, so hasCurve is false and SetMode refuses `Calibrated` for this record.
    for (u32 point = 0; point < CalRecord::pointCount; ++point)
        record.applied[point] = record.measured[point] =
            std::lerp(low, high, static_cast<float>(point) / CalRecord::segmentCount);
    channels_[channel].stored = record;
}

void C_Multi_MP_Cal_Cfg::SetFileName(std::string path, u32 channel)
{
    Channel& target = channels_[channel];
    target.path = std::move(path);
    File file = fileOpen(target.path);
    if (!file)
        return; // never calibrated
    CfgHeader3 header{};
    CalRecord record;
    // The type is compared with owner_, so SetAppId has to come first. Reading into a local keeps
    // a file that is too short from overwriting part of the factory record.
    if (file.readValue(header) && header.type == owner_.type && file.readValue(record))
        target.stored = record;
    else
        reportLostCalibration(target.path);
}

void C_Multi_MP_Cal_Cfg::RepairChannel(u32 channel)
{
    Channel& target = channels_[channel];
    const CalRecord& record = target.stored;
    const Flags<Bit> mode = record.state & modeBits;
    // Exactly one mode bit must be set; neither or both counts as damage. Only a calibrated record
    // needs a curve, since factory slopes are 0.
    if (record.isFinite() && (mode == Bit::Factory || (mode == Bit::Calibrated && record.hasCurve())))
        return;
    reportLostCalibration(target.path);
    target.stored = target.factory;
    Save(target.stored, target);
}

const CalRecord& C_Multi_MP_Cal_Cfg::Shown(u32 channel) const
{
    const auto& working = channels_[channel].working;
    return working ? *working : Stored(channel);
}

float C_Multi_MP_Cal_Cfg::GetPointValue(u32 field, u32 channel) const
{
    constexpr u32 firstReading = FirstPoint + CalRecord::pointCount;
    constexpr u32 firstSlope = firstReading + CalRecord::pointCount;
    const CalRecord& record = Shown(channel);
    const UnitScale scale = GetScale(channel);
    if (field == Bias)
        return static_cast<float>(record.baseValue * scale.factor);
    if (field < firstReading)
        return scale.shown(record.applied[field - FirstPoint]);
    if (field < firstSlope)
        return scale.shown(record.measured[field - firstReading]);
    // Slopes are not scaled: reference and reading share a unit, so their ratio is the same in any
    // other.
    return field < Commit ? record.segmentSlope[field - firstSlope] : GetState(channel);
}

bool C_Multi_MP_Cal_Cfg::SetMode(RegAddr input, u16 mode, u32 channel)
{
    CalRecord record = Stored(channel);
    const Bit wanted{mode};
    if (wanted != Bit::Factory && (wanted != Bit::Calibrated || !record.hasCurve()))
        return false;
    setMode(record, wanted);
    channels_[channel].working.reset();
    return Store(record, {}, input, channels_[channel]);
}

u32 C_Multi_MP_Cal_Cfg::CalibrationStep(u32 command, float reference, float reading, RegAddr input, u32 channel)
{
    bool taken = true;
    if (command == Cancel)
        channels_[channel].working.reset();
    else if (command == Commit)
        taken = CommitWork(input, channels_[channel]);
    else
        taken = TakeReading(command, reference, reading, channels_[channel]);
    return taken ? sizeof reference : 0;
}

bool C_Multi_MP_Cal_Cfg::TakeReading(u32 command, float reference, float reading, Channel& channel)
{
    if (command >= FirstPoint + CalRecord::pointCount || !std::isfinite(reference - reading))
        return false;
    // A bias stands alone, and the low point begins a set of points.
    if (!channel.working || command <= FirstPoint) {
        // Starting from the stored record keeps its bias, to which a new one is added. Only the
        // mode bits are carried over, so that joinPoints sees just the points taken this time and
        // not those of an earlier calibration.
        channel.working = channel.stored;
        channel.working->state = channel.stored.state & modeBits;
    }
    CalRecord& record = *channel.working;
    if (command == Bias) {
        // The offset cancels out in the difference. With a factor of 0.5, a reference of 50
        // against a reading of 49.5 adds 1 to the stored bias.
        record.baseValue += static_cast<float>((reference - reading) / channel.scale.factor);
        record.state.set(Bit::Bias);
        return true;
    }
    const u32 point = command - FirstPoint;
    record.applied[point] = channel.scale.unshown(reference);
    record.measured[point] = channel.scale.unshown(reading);
    record.state.set(CalRecord::bitOfPoint(point));
    return true;
}

bool C_Multi_MP_Cal_Cfg::CommitWork(RegAddr input, Channel& channel)
{
    // Emptying the working copy first ends the calibration on every path below, including the
    // refusals.
    const std::optional<CalRecord> work = std::exchange(channel.working, std::nullopt);
    if (!work)
        return false;
    const Flags<Bit> points = work->state & Bit::Points;
    CalRecord record = channel.stored;
    bool sound = std::isfinite(work->baseValue);
    if (points == Bit::Point1) {
        // The low point alone is a zero adjustment: it shifts the existing curve, and so needs a
        // calibrated channel. Any other set of points builds a new curve, for which joinPoints
        // demands both ends.
        sound = record.state.has(Bit::Calibrated) && record.shiftZero(work->applied[0], work->measured[0]);
    } else if (points.any()) {
        record = *work;
        setMode(record, Bit::Calibrated);
        sound = record.joinPoints();
    }
    // Points are taken from readings without the bias, and so replace it.
    record.baseValue = points.any() ? 0 : work->baseValue;
    record.state.set(Bit::Bias, record.baseValue != 0);
    return sound && Store(record, points | Bit::Bias, input, channel);
}

bool C_Multi_MP_Cal_Cfg::RunBatch(const BatchCalibration& batch, RegAddr input, u32 channel)
{
    struct Point {
        u32 position;
        u32 fewestPoints;
    };
    // Each entry is a position and the smallest point count that includes it: 2 points use
    // positions 0 and 4, and 3 add position 2. Position 0 must lead, because TakeReading starts a
    // fresh working copy at the low point and would drop points taken before it.
    constexpr Point order[] = {{0, 2}, {4, 2}, {3, 4}, {2, 3}, {1, 4}};
    const auto take = [&](u32 command, u32 position) {
        return CalibrationStep(command, batch.points[position][0], batch.points[position][1], input, channel) != 0;
    };

    bool taken = batch.pointCount != 1 || take(Bias, 0);
    for (const Point point : order)
        if (batch.pointCount >= point.fewestPoints)
            taken = taken && take(FirstPoint + point.position, point.position);
    if (!taken) {
        take(Cancel, 0);
        return false;
    }
    // Without hasAddress the batch is not committed: the steps stay in the working copy, where a
    // later Commit finds them.
    return !(batch.flags & BatchCalibration::hasAddress) || take(Commit, 0);
}

bool C_Multi_MP_Cal_Cfg::Store(const CalRecord& record, Flags<Bit> steps, RegAddr input, Channel& channel)
{
    // The file comes first, so a failed write leaves the stored record and the queue untouched.
    // The previous values have to be copied before channel.stored is replaced.
    if (!Save(record, channel))
        return false;
    InputCalibrationChange& change = unreported_.emplace_back();
    change.previous = forEventLog(channel.stored, {}, channel.scale);
    change.current = forEventLog(record, steps, channel.scale);
    change.input = input;
    channel.stored = record;
    return true;
}

bool C_Multi_MP_Cal_Cfg::Save(const CalRecord& record, const Channel& channel) const
{
    File file = CqdBaseApp::CreateCfg3(channel.path, owner_);
    return file.writeValue(record) && file.close();
}

void C_Multi_MP_Cal_Cfg::ReportChanges(const CqdBaseApp& owner)
{
    // The queue moves into a local while the lock is still held. From the unlock on, the loops use
    // only locals, because members may change or vanish.
    std::vector<InputCalibrationChange> changes = std::exchange(unreported_, {});
    const AppUnlock unlock(owner);
    for (InputCalibrationChange& change : changes)
        for (const u8 run : slotsIn(AppCategory::Measurement))
            requestRegister(run, TubeArray::InputCalibration, 0, change);
}

} // namespace qd
