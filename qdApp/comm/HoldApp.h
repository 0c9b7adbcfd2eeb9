#pragma once

#include "comm/HoldingArray.h"
#include "units/SuBaseApp.h"

#include <bitset>

namespace qd {

/// Up to twenty arrays of holding registers, each in a file of its own. An app by itself, and the base of the
/// communications and operations apps.
class CholdApp : public CqdApp {
public:
    static constexpr u32 maxArrays = 20;

    explicit CholdApp(const AppSetup& setup);
    ~CholdApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(holding_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(holding_.name, name); }
    std::string GetStation() override { return GetStationFrom(holding_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(holding_.station, station); }

    void WriteCfg() override;
    /// The arrays that wait for the thread's save. An app that writes its own arrays under its lock leaves them to it.
    bool SaveUnsaved() override;
    /// Every file of the directory. Call it without the lock.
    void SaveToCold() override;
    void RequestStop() override;
    void PrepareForSleep() override { SaveArrays(); }

protected:
    /// For a derived class, which then sets its identity and directory and calls `LoadArrays`.
    struct AsBase {};
    CholdApp(const AppSetup& setup, AsBase);

    void LoadArrays();
    /// Arrays 0 to 19, 100 to 119 and 251 to 255.
    static std::vector<RegisterArray> HoldingRegisters();
    /// The same as 200 to 219, 220 to 239 and 240 to 244, for a class that has other uses for those numbers.
    static std::vector<RegisterArray> MovedHoldingRegisters();

private:
    /// "Holding.cfg"
    struct Config {
        AppName name;
        AppName station;
        u8 arrayCount;
        u8 reserved[3];
    };
    static_assert(sizeof(Config) == 68);

    static RegisterArray Values(u32 number);
    static RegisterArray Descriptions(u32 number);

    HoldingArray* Array(u32 number) { return number < arrays_.size() ? &arrays_[number] : nullptr; }
    std::string ArrayPath(u32 number) const;
    u32 WriteValue(u32 number, u32 index, ConstBytes from);
    void SetArrayCount(u16 count);
    void MarkRedefined(u32 number);

    /// Marks the array for the next save, and wakes the thread that saves.
    void MarkUnsaved(u32 number);
    void SaveArraysWhenDue();
    /// Nothing to save and no save period running: the thread may sleep until an array is marked. Asked by the thread
    /// only, once it is past the start gate, and so from then on it serves the app.
    bool NothingDue();
    /// The thread saves every ten passes; until it serves the app, which waits for the start gate, a write is saved at
    /// once.
    void SaveBeforeFirstPass();
    /// Writes the files outside the lock, so that a meter run which reads a register never waits for the flash.
    void SaveArrays();

    Config holding_{};
    std::vector<HoldingArray> arrays_;
    std::bitset<maxArrays> unsaved_;
    u32 ticksUntilSave_ = 0;
    Event& saveWanted_;
    bool passesBegun_ = false; ///< the saving thread has looked at the app, idle or for a pass
    Mutex saving_;             ///< before the app's lock
};

} // namespace qd
