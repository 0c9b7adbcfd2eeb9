#pragma once

#include "framework/CfgHeaders.h"
#include "io/CalRecord.h"

#include <vector>

namespace qd {

class CqdBaseApp;

/// From the unit in which a channel is calibrated to the one in which it is shown.
struct UnitScale {
    double factor = 1;
    double offset = 0;

    float shown(float value) const { return static_cast<float>(value * factor + offset); }
    float unshown(float value) const { return static_cast<float>((value - offset) / factor); }
};

/// A set of calibration channels, each with a stored record, in a file of its own, and a working copy while it is
/// being calibrated. Values always follow the stored record. The owner's lock guards it; channel numbers must exist.
class C_Multi_MP_Cal_Cfg {
public:
    static constexpr u32 fieldsPerChannel = 16;

    /// The commands of `CalibrationStep`.
    enum Step : u32 {
        Bias = 0,       ///< the reference, and the corrected value
        FirstPoint = 1, ///< to 5: the reference, and the reading
        Cancel = 14,
        Commit = 15,
    };

    explicit C_Multi_MP_Cal_Cfg(u32 channelCount) : channels_(channelCount) {}

    void SetAppId(CfgHeader3 owner) { owner_ = owner; }
    /// The points that a channel shows until it is first calibrated. Before `SetFileName`.
    void SetFactoryRange(float low, float high, u32 channel);
    /// Loads the channel from that file, if there is one. A file that cannot be read leaves the factory calibration,
    /// and says so in System.log.
    void SetFileName(std::string path, u32 channel);
    /// Takes a channel whose record makes no sense back to its factory calibration and range, for good, and says so in
    /// System.log.
    void RepairChannel(u32 channel);
    /// For steps, fields and events. The record keeps its own unit, so a change of units leaves it valid.
    void SetScale(UnitScale scale, u32 channel) { channels_[channel].scale = scale; }
    UnitScale GetScale(u32 channel) const { return channels_[channel].scale; }

    u16 GetStoredState(u32 channel) const { return static_cast<u16>(Stored(channel).state.word); }
    bool IsCalibrated(u32 channel) const { return Stored(channel).state.has(CalRecord::Bit::Calibrated); }
    float GetBaseValue(u32 channel) const { return Stored(channel).baseValue; }
    float Apply(float reading, u32 channel) const { return Stored(channel).correct(reading); }

    // Of the working copy, while there is one.
    u16 GetState(u32 channel) const { return static_cast<u16>(Shown(channel).state.word); }
    /// Field 0 is the bias, 1 to 5 are the references, 6 to 10 the readings, 11 to 14 the slopes, and 15 is the state.
    float GetPointValue(u32 field, u32 channel) const;
    float GetMeasuredPoint(u32 point, u32 channel) const { return Shown(channel).measured[point]; }
    float GetSegmentStart(u32 segment, u32 channel) const { return Shown(channel).segmentStart[segment]; }
    float GetSegmentSlope(u32 segment, u32 channel) const { return Shown(channel).segmentSlope[segment]; }

    // `input` is the register through which meter runs read the channel. A refusal leaves the stored record as it is.

    /// `mode` is `Calibrated`, which needs an earlier calibration, or `Factory`.
    bool SetMode(RegAddr input, u16 mode, u32 channel);
    /// The bytes accepted: 4, or 0. A commit ends the calibration either way.
    u32 CalibrationStep(u32 command, float reference, float reading, RegAddr input, u32 channel);
    bool RunBatch(const BatchCalibration& batch, RegAddr input, u32 channel);

    /// Has the meter runs log what was stored since the last call. It drops the owner's lock meanwhile, so this object
    /// may be gone afterwards.
    void ReportChanges(const CqdBaseApp& owner);

private:
    struct Channel {
        std::string path;
        UnitScale scale;
        CalRecord factory; ///< what a repair goes back to: its points are the range that the meter runs read
        CalRecord stored;
        std::optional<CalRecord> working; ///< its state has only the steps taken so far
    };

    const CalRecord& Stored(u32 channel) const { return channels_[channel].stored; }
    const CalRecord& Shown(u32 channel) const;
    bool TakeReading(u32 command, float reference, float reading, Channel& channel);
    bool CommitWork(RegAddr input, Channel& channel);
    bool Store(const CalRecord& record, Flags<CalRecord::Bit> steps, RegAddr input, Channel& channel);
    bool Save(const CalRecord& record, const Channel& channel) const;

    CfgHeader3 owner_{};
    std::vector<Channel> channels_;
    std::vector<InputCalibrationChange> unreported_;
};

} // namespace qd
