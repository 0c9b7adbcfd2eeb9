#pragma once

#include "platform/Outputs.h"
#include "units/SuBaseApp.h"

namespace qd {

/// What every display app keeps: the status byte of each slot.
class ClcdApp : public CqdApp {
public:
    static constexpr u32 slotCount = 256;

    /// It takes no lock, so any app may call with its own lock held.
    void SetAppStatusChar(u8 slot, u8 status) { statuses_[slot] = status; }

protected:
    explicit ClcdApp(const AppSetup& setup);

    u8 StatusOf(u32 slot) const { return statuses_[slot]; }
    /// "0+ 12^": each slot that has something to show, with its sign.
    std::string StatusLine() const;

private:
    std::atomic<u8> statuses_[slotCount];
};

/// The display of two lines. The first has the time and the battery, or an analog input; the second the apps' states.
class Clcd2x24 : public ClcdApp {
public:
    explicit Clcd2x24(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void Initialize() override;
    /// It has nothing to save.
    void WriteCfg() override {}
    void PrepareForSleep() override;

private:
    void Refresh();

    std::atomic<u8> heldInput_ = 0; ///< 1 + the analog input that the first line shows
    bool asleep_ = false;
    ReportPace pace_;
};

} // namespace qd
