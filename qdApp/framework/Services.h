#pragma once

#include "framework/RegisterTypes.h"

/// \file
/// What any app may ask of the system app, and the small interface through which that answers. A service of another
/// app is declared by the app that offers it; what the framework asks of one is in `AppCatalog`.

namespace qd {

/// An entry of the system event log. The poster gives text, slot, code and values; the system app adds the rest.
struct [[gnu::packed]] EventRecord {
    u8 reserved0[65];
    RegText text;
    u8 reserved130[75];
    RegText appName;
    u16 appSlot;
    u8 reserved272[4];
    u16 appType;
    u16 appInstance;
    u16 valueSize;
    u16 valueType;
    u32 time;
    u8 reserved288[2];
    u16 sequence;
    u16 eventCode;
    u8 oldValue[regValueSize];
    u8 newValue[regValueSize];
    u8 check;
};
static_assert(sizeof(EventRecord) == 425 && offsetof(EventRecord, appSlot) == 270 &&
              offsetof(EventRecord, oldValue) == 294);

/// Hands an event to the system app. The caller holds no app's lock. A text value ends at its zero.
void postSystemEvent(u32 slot, u32 eventCode, std::string_view text, RegType type, u32 valueSize, ConstBytes oldValue,
                     ConstBytes newValue);

using SecurityCode = FixedText<5>;

/// Offered by the system app.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    virtual bool TcpLocalFlag() = 0;
    /// Of access level 1 or 2.
    virtual SecurityCode SecurityCodeOfLevel(int level) = 0;
    /// The last second in which the device ran before this start; 0 when it is not known.
    virtual u32 StopTime() { return 0; }
};

// False, or nothing, while there is no system app.
bool getSystemTcpLocalFlag();
std::optional<SecurityCode> getSecurityCodeLevel1();
std::optional<SecurityCode> getSecurityCodeLevel2();

/// Asks the system app to make the operator layout anew, once the configuration has been quiet for a while.
void requestWebXmlRefresh();
/// Tells whatever keeps copies of the apps' sizes that one has changed. Call it with no app's lock held.
void announceAppSizeChange();

} // namespace qd
