#pragma once

#include "comm/HoldApp.h"
#include "control/operations/Family.h"
#include "control/operations/Playback.h"
#include "framework/Registers.h"

namespace qd {
namespace operations {

/// "Operate.cfg"
struct OperateBlock {
    AppName name;
    AppName station;
    u8 spare[2];
    u16 counts[familyCount];
    u16 everyRead; ///< else an operation is evaluated once a second at most
};
static_assert(sizeof(OperateBlock) == 100 && offsetof(OperateBlock, counts) == 66);

/// Function blocks, in sixteen families. An operation takes its inputs from registers anywhere in the device and is
/// evaluated when its result is read; Period and Play operations act by themselves, every tick.
///
/// Meter runs may read results, and operations read meter runs. So all work is done under the app's lock, but the lock
/// is let go around every access to a register.
class CoperApp : public CholdApp {
public:
    static constexpr u8 threadPriority = 220;

    explicit CoperApp(const AppSetup& setup);
    ~CoperApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(block_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(block_.name, name); }
    std::string GetStation() override { return GetStationFrom(block_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(block_.station, station); }

    void Initialize() override { StartPeriodicThread(); }
    virtual bool ReadCfg();
    void WriteCfg() override;

    /// Ends all forces and holds.
    void ReleaseForces();

    /// Between the limits, in either order. Equal limits are none.
    static float LimitValue(float x, float limitA, float limitB);
    /// No further than `step` from the previous value. A step of 0 is no limit.
    static float LimitStep(float previous, float x, float step);

protected:
    /// For a derived class, which then sets its identity and directory and calls `LoadOperations`.
    CoperApp(const AppSetup& setup, AsBase);
    /// With the holding arrays. False, and no operations, when "Operate.cfg" cannot be read.
    bool LoadOperations();

    /// 0 when the register cannot be read. Lets go of the lock meanwhile, as `Write` does.
    template <class T>
    T Read(RegAddr source) const
    {
        const AppUnlock unlock(*this);
        return readRegisterAs<T>(source).value_or(0);
    }
    template <class T>
    void Write(RegAddr target, T value) const
    {
        const AppUnlock unlock(*this);
        if (!isNullRegAddr(target))
            writeRegisterFrom(target, value);
    }

private:
    struct RegisterTables;
    template <class Record>
    using SignalFamily = Family<Record, SignalState>;
    enum class CopyMode { Input1ToInput2, Input1ToOutput, Input2ToOutput };

    // Tables.

    std::array<OperationTable*, familyCount> Families();
    void AllocOps(OperationTable& family, u16 count);
    void SetCount(OperationTable& family, u16 count);
    void AllocPlayColumns(u32 number);
    std::string GetPlayFolderPath() const { return MakeAppPath(""); }

    // Evaluation. Each `Eval...` gives the output of the operation with that number, or nothing when there is none.

    /// The value of an input: that of its register, which is then `kept`, or the kept one while it is forced.
    template <class T, class Kept>
    T Input(RegAddr source, Kept& kept, const Flags<Force>& forced, Force bit) const;

    std::optional<float> EvalMath(u32 number);
    std::optional<u32> EvalBit(u32 number);
    std::optional<u8> EvalCompare(u32 number);
    std::optional<float> EvalArray(u32 number);
    std::optional<float> EvalSelect(u32 number);
    std::optional<u8> EvalLatch(u32 number);
    std::optional<float> EvalLag(u32 number);
    std::optional<float> EvalLead(u32 number);
    std::optional<float> EvalDeadTime(u32 number);
    std::optional<float> EvalRamp(u32 number);
    std::optional<u8> EvalPulse(u32 number);
    std::optional<float> EvalLimit(u32 number);
    std::optional<float> EvalScale(u32 number);
    std::optional<float> EvalPid(u32 number);

    // These read the inputs into the state and return the result, for their families and for Period operations.
    float EvalFloatMath(BinaryOp op, BinaryState& state);
    s32 EvalIntegerMath(BinaryOp op, BinaryState& state);
    u32 EvalModulo(BinaryOp op, BinaryState& state);
    template <class State>
    u32 EvalBitLogic(BinaryOp op, State& state);
    template <class State>
    bool EvalComparison(BinaryOp op, State& state);
    float EvalArrayOnce(ArrayOp op, ArrayState& state);

    /// Runs `step(record, state, now)` unless the stored output will do: within one second, and for a read that the
    /// operation's own inputs lead to. A step that returns false found no input, and is tried again at the next read.
    template <class Record, class State, class Step>
    std::optional<decltype(State::output)> Evaluate(Family<Record, State>& family, u32 number, Step step);
    /// The same with the input in the state already.
    template <class Record, class Step>
    std::optional<float> EvaluateSignal(SignalFamily<Record>& family, u32 number, Step step, Force bit = Force::Input1);

    // The thread "Periodic Operations".

    bool HasPeriodicWork() const { return period_.size() + play_.size() > 0; }
    void StartPeriodicThread();
    void RunPeriodicOperations();
    void PlayStep(u32 number, LocalSeconds now);
    bool IsDue(const PeriodOp& op, BinaryState& state, LocalSeconds now);
    void RunPeriodOp(PeriodOp op, BinaryState& state);
    void CopyOperand(BinaryState& state, CopyMode mode, RegAddr source, RegAddr target);

    OperateBlock block_{};
    Family<PeriodOp, BinaryState> period_{*this, FamilyKind::Period};
    Family<BinaryOp, BinaryState> math_{*this, FamilyKind::Math};
    Family<BinaryOp, BitState> bit_{*this, FamilyKind::Bit};
    Family<BinaryOp, CompareState> compare_{*this, FamilyKind::Compare};
    Family<ArrayOp, ArrayState> array_{*this, FamilyKind::Array};
    Family<SelectOp, SelectState> select_{*this, FamilyKind::Select};
    SignalFamily<LagOp> lag_{*this, FamilyKind::Lag};
    SignalFamily<LeadOp> lead_{*this, FamilyKind::Lead};
    SignalFamily<DeadTimeOp> dead_{*this, FamilyKind::Dead};
    SignalFamily<RampOp> ramp_{*this, FamilyKind::Ramp};
    SignalFamily<PulseOp> pulse_{*this, FamilyKind::Pulse};
    SignalFamily<LimitOp> limit_{*this, FamilyKind::Limit};
    SignalFamily<ScaleOp> scale_{*this, FamilyKind::Scale};
    SignalFamily<PidOp> pid_{*this, FamilyKind::Pid};
    Family<PlayOp, Playback> play_{*this, FamilyKind::Play, PlayOp::descriptionAt};
    Family<LatchOp, NoState> latch_{*this, FamilyKind::Latch};

    unsigned randomSeed_ = nowSeconds();
    bool periodicThreadRuns_ = false;
};

} // namespace operations

using operations::CoperApp;

} // namespace qd
