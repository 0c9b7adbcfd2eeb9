#pragma once

#include "units/SuBaseApp.h"

namespace qd {

/// "\Host.cfg", behind its header.
struct HostCfgRecord {
    AppName name; ///< empty: the name of the app type
    AppName station;
    u8 reserved64;
    FixedText<65> partNumber;
};
static_assert(sizeof(HostCfgRecord) == 130 && offsetof(HostCfgRecord, partNumber) == 65);

/// Stands for a host system in the app table: its name, its station and the part number that it gives itself, which
/// the app reports as its own. No port, no thread; everything happens in its registers.
class ChostApp : public CqdApp {
public:
    explicit ChostApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    std::string GetPartNumber() const override;
    std::string GetName() override { return GetNameFrom(record_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(record_.name, name); }
    std::string GetStation() override { return GetStationFrom(record_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(record_.station, station); }
    void WriteCfg() override;

private:
    /// False when the file is missing or another app's. A short file leaves the rest of the record as it was.
    bool ReadCfg();
    /// Takes the lock, so that a write has it saved once the write's own lock is dropped.
    void SaveCfg() { WriteCfg(); }

    HostCfgRecord record_{};
};

struct AppCatalog;
void addHostApps(AppCatalog& catalog);

} // namespace qd
