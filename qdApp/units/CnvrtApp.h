#pragma once

#include "units/ConvChannel.h"
#include "units/SuBaseApp.h"

namespace qd {

/// What "sucnvrt.cfg" holds behind its header.
struct [[gnu::packed]] ConvSettings {
    ConvStamp stamp;
    u16 classCount;
    u16 unitCount;
    AppName name;
    AppName station;
    u8 stationEnd;
    LocalSeconds unitTableModified;
    LocalSeconds settingsModified;
    u32 zero;
    u16 channelCount;
};
static_assert(sizeof(ConvSettings) == 98 && offsetof(ConvSettings, unitTableModified) == 84);

/// The settings and the calculator, as hosts read them in one piece.
struct [[gnu::packed]] ConvBlock {
    ConvSettings settings;
    u8 zero[16];
    UnitConversionRequest calculator;
};
static_assert(sizeof(ConvBlock) == 258 && offsetof(ConvBlock, calculator) == 114);

/// Unit conversion as registers: channels of entries that each show another register in the units wanted, a
/// calculator, and the unit table itself. A device has one at most.
class CCnvrtApp : public CqdApp {
public:
    explicit CCnvrtApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    bool ReadCfg();
    void WriteCfg() override;
    void SaveToCold() override;

    std::string GetName() override { return GetNameFrom(block_.settings.name); }
    std::string GetStation() override { return GetStationFrom(block_.settings.station); }
    bool SetName(std::string_view name) override { return SetNameIn(block_.settings.name, name); }
    bool SetStation(std::string_view station) override { return SetStationIn(block_.settings.station, station); }

private:
    static constexpr u16 maxChannels = 254;

    static std::vector<RegisterArray> EntryArrays();
    static std::vector<RegisterArray> ChannelArrays();
    static std::vector<RegisterArray> TableArrays();
    static std::vector<RegisterArray> CalculatorArrays();

    void RefreshStamp();
    bool SaveSettings();
    std::string ChannelPath(u32 index) const;
    /// A channel changes on the flash first, and in memory only if that went well.
    bool StoreChannel(u32 index, ConvChannel channel);
    void LoadChannel(u16 index);
    const ConvChannel* FindChannel(u32 index) const;

    bool SetChannelCount(u16 count);
    bool SetEntryCount(u32 index, u16 count);
    bool SetChannelKind(u32 index, u8 kind);
    bool SetChannelName(u32 index, RegText name);

    /// An entry's register index is its channel x 256 + its position.
    const ConvEntry* FindEntry(u32 index) const;
    bool EditEntry(u32 index, const std::function<void(ConvEntry&)>& edit);
    u32 ReadEntryValue(u32 index, Bytes to);
    std::optional<std::string> EntryLabel(u32 index);
    std::optional<std::string> EntryLabelAddress(u32 index) const;
    std::optional<std::string> EntryName(u32 index) const;

    ConvBlock block_{};
    std::vector<std::optional<ConvChannel>> channels_; ///< empty where the file could not be made
};

/// The conversion app with a units table of its own.
class CsuCnvrtApp : public CCnvrtApp {
public:
    using CCnvrtApp::CCnvrtApp;

    void Initialize() override { LoadUnitsFile(); }
    const RegisterMap& Registers() const override;
};

} // namespace qd
