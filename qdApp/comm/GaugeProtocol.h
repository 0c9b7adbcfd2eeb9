#pragma once

#include "comm/GaugeMessages.h"
#include "comm/PollingProtocol.h"
#include "comm/WatchedFiles.h"

namespace qd {

/// "\Th.cfg"
struct GaugeSettings {
    KeyDelays delays;
    u8 retries = 0;
    u8 reserved5[2] = {};
    FixedText<65> folder{}; ///< stays empty: the files lie in the app's "\Modbus"
    u8 reserved72[6] = {};
};
static_assert(sizeof(GaugeSettings) == 78 && offsetof(GaugeSettings, folder) == 7);

/// Polls a bus of tank level gauges, one for each request file of its folder.
class CthProtocol : public PollingProtocol {
public:
    explicit CthProtocol(CcommApp& owner);

    KeyDelays& Delays() override { return settings.delays; }

    GaugeSettings settings;

private:
    class LineReader;
    struct Codes {
        u32 error = 0;
        u32 warning = 0;
    };

    SettingsFile StoredSettings() override;
    void Poll() override;
    void PollGauge(const GaugeRequest& request, Codes& last);
    void Store(const GaugeRequest::Targets& targets, const GaugeReading& reading);
    void Fail(const GaugeRequest& request, u8 status);
    void LogChange(std::string_view gauge, std::string_view what, u32& last, u32 code);

    WatchedFiles<GaugeRequest> files_;
    std::map<std::string, Codes> lastCodes_;
};

} // namespace qd
