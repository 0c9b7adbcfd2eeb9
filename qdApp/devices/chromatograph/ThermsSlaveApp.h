#pragma once

#include "comm/CommApp.h"
#include "devices/chromatograph/ThermsBlocks.h"

namespace qd {

/// Receives the analyses that a chromatograph master forwards, one record at a time through Modbus registers
/// 2001 to 2044, and keeps the newest of each of four streams for the meter runs and hosts of this device.
///
/// A record arrives word by word; the write of its last word, the time, completes it. Everything runs under the app's
/// lock, from the slave's thread or any reader.
class CthermsSlvApp : public CcommApp {
public:
    explicit CthermsSlvApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void Initialize() override;
    std::string GetName() override;
    bool SetName(std::string_view name) override;
    std::string GetStation() override;
    bool SetStation(std::string_view station) override;
    bool DeleteAppDir() override;
    /// The slaves, serial or TCP; any other type leaves the app without a protocol.
    void CreateProtocol(ProtocolType type) override;

protected:
    bool ReadAppData(File& mainFile) override;
    bool WriteAppData() override;

private:
    struct Tables;

    void SetDefaults();
    std::string StreamFile(u32 k) const;
    void LoadStreamFiles();
    void WriteRegisterMap();
    void StoreInputInCfg(u32 i);
    void ReceiveWord(u32 i, float value);
    void CompleteRecord();
    std::optional<std::string> InputTimeText() const;

    ThermsSlaveData data_{};
    StreamView views_[chromatographStreams] = {};
    u32 counts_[chromatographStreams] = {};
};

} // namespace qd
