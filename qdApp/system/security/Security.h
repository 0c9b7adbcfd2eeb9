#pragma once

#include "qdCommon/Logs.h"
#include "system/security/SecurityFile.h"

namespace qd {

/// One connection's session: who is logged in, and what they may do. All sessions share the users of the security
/// file, "Security.log", one mutex, and the thread "Session Timer", which reloads the file and logs idle users out.
///
/// Any thread. The mutex comes before every app's lock; a call that cannot have it within a second fails. Rights only
/// restrict: what no right names is open, also to a session without a user, so whether one is needed is for the
/// connection to decide.
class CSecurity : private CqdAppLog {
public:
    static constexpr u16 readLevel = 1;
    static constexpr u16 writeLevel = 2;

    CSecurity();
    ~CSecurity() override;
    CSecurity(const CSecurity&) = delete;
    CSecurity& operator=(const CSecurity&) = delete;

    void SetConnectionName(std::string_view name);
    void SetTimeout(u32 seconds);
    /// Empty while nobody is logged in.
    std::string UserName() const;

    /// The name in any letter case, the password exactly. A failure leaves the session as it was.
    bool Login(std::string_view name, std::string_view password);
    void Logout();
    void ClearSession();

    // Each counts as activity.
    bool HasAccess(u8 slot, u16 level);
    bool HasRegisterAccess(RegAddr address, u16 level);
    /// A path under the data root or the cold-storage root, or one relative to the data root.
    bool HasFileAccess(std::string_view path, u16 level);
    /// Of the user's last right for that type, group or special code; 0 without one.
    u16 GetLevelForType(u32 code);

    /// "user(connection): text"
    void WriteLog(std::string_view text);

private:
    friend class SecurityManager;
    template <class Rule>
    auto Check(Rule rule);

    void SetUser(const SecurityUser& user);
    bool OpenLog();
    bool FindRule(u8 slot, u16 level) const;
    bool MayChangeSecurity() { return GetLevelForType(SecurityRight::securitySettings) != 0; }

    std::string userName_;
    std::vector<SecurityRight> rights_; ///< a copy, since the file may be reloaded at any tick
    u32 timeout_ = 600;
    LocalSeconds lastActivity_ = 0;
    std::string connectionName_;
};

/// True when users are loaded; tries to load them first if not.
bool securityEnsureLoaded();
/// A line of the security log that belongs to no session.
void securityLogAll(std::string_view text);
/// For the name and password of a login block, which a host scrambles like the file.
void securityDescramble(Bytes data);

} // namespace qd
