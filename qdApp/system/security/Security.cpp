/*
 * Decides what one connection's user may do, working from a copy of the rights that Login takes
 * out of the shared security file. Access questions go through Check, which takes the shared
 * mutex, notes the activity and then runs a rule over that copy. Several paths take the mutex
 * again while holding it, such as Login through SetUser to WriteLog, so it must let its owner in
 * repeatedly. The timer thread calls Logout on idle sessions under the same mutex.
 */
#include "system/security/Security.h"

#include "framework/AppTable.h"
#include "qdCommon/Text.h"
#include "system/security/SecurityManager.h"

#include <fmt/core.h>

namespace qd {
namespace {

using Kind = SecurityRight::Kind;

bool groupHolds(u32 group, AppType type)
{
    return (group == SecurityRight::measurementApps && isInCategory(type, AppCategory::Measurement)) ||
           (group == SecurityRight::type41Apps && type == AppType::Type41) ||
           (group == SecurityRight::communicationApps && isInCategory(type, AppCategory::Communication));
}

/// The level of the first right of that kind whose code passes the test.
template <class Test>
std::optional<u16> levelOfFirst(const std::vector<SecurityRight>& rights, Kind kind, Test test)
{
    // The unary plus makes a plain value of the packed field, to which the optional's constructor
    // could not bind a reference.
    for (const SecurityRight& right : rights)
        if (right.kind == kind && test(right.code))
            return +right.level;
    return std::nullopt;
}

// A later duplicate overrides an earlier one: levels 2 and then 1 for the same code give 1 here,
// where levelOfFirst gives 2.
std::optional<u16> levelOfLast(const std::vector<SecurityRight>& rights, Kind kind, u32 code)
{
    std::optional<u16> level;
    for (const SecurityRight& right : rights)
        if (right.kind == kind && right.code == code)
            level = +right.level;
    return level;
}

bool isPortSecurityRegister(RegAddr address, u16 level)
{
    return level >= CSecurity::writeLevel && address == portSecurityOption(address.app) &&
           isInCategory(getAppType(address.app), AppCategory::Communication);
}

bool isSecurityFile(std::string_view fullPath, u16 level)
{
    return level == CSecurity::writeLevel && equalsIgnoreCase(fullPath, dataPath(securityFilePath));
}

} // namespace

// The manager keeps this object's bare address until the destructor removes it.
CSecurity::CSecurity()
{
    securityManager().add(*this);
}

CSecurity::~CSecurity()
{
    securityManager().remove(*this);
}

void CSecurity::SetConnectionName(std::string_view name)
{
    if (const auto held = securityManager().lock())
        connectionName_ = name;
}

void CSecurity::SetTimeout(u32 seconds)
{
    // A shorter time-out can bring the logout nearer, so the timer must be woken. With the last
    // activity at 1000, going from 600 to 60 moves it from 1601 to 1061.
    if (const auto held = securityManager().lock()) {
        timeout_ = seconds;
        securityManager().idleDeadlineMoved();
    }
}

std::string CSecurity::UserName() const
{
    const auto held = securityManager().lock();
    return held ? userName_ : std::string();
}

bool CSecurity::Login(std::string_view name, std::string_view password)
{
    const auto held = securityManager().lock();
    if (!held || !securityManager().file())
        return false;
    // These refer into the shared file, which a reload replaces, so the mutex must be held until
    // the loop ends.
    const auto& [header, users] = *securityManager().file();
    name = textIn(bytesOfText(name.substr(0, header.nameLength)));
    password = textIn(bytesOfText(password.substr(0, header.passwordLength)));
    bool matched = false;
    // The search goes on after a match, so the last matching record supplies the rights.
    for (const SecurityUser& user : users) {
        if (equalsIgnoreCase(user.name, name) && user.password == password) {
            SetUser(user);
            matched = true;
        }
    }
    return matched;
}

void CSecurity::SetUser(const SecurityUser& user)
{
    const bool sameUser = !userName_.empty() && userName_ == user.name;
    // Logging out comes before the new name is set, because the log line is built from userName_.
    if (!userName_.empty() && !sameUser)
        Logout();
    userName_ = user.name;
    rights_ = user.rights;
    lastActivity_ = nowSeconds();
    securityManager().idleDeadlineMoved();
    if (!sameUser)
        WriteLog("Logged In");
}

void CSecurity::Logout()
{
    WriteLog("Logged Out");
    ClearSession();
}

void CSecurity::ClearSession()
{
    if (const auto held = securityManager().lock()) {
        userName_.clear();
        rights_.clear();
    }
}

bool CSecurity::OpenLog()
{
    constexpr u32 records = 100;
    return SetPath("Security.log") || Open(records);
}

void CSecurity::WriteLog(std::string_view text)
{
    if (const auto held = securityManager().lock(); held && OpenLog())
        Write(fmt::format("{}({}): {}", userName_, connectionName_, text));
}

template <class Rule>
auto CSecurity::Check(Rule rule)
{
    const auto held = securityManager().lock();
    // Without the mutex the answer is false or 0, which callers read as a refusal.
    if (!held)
        return decltype(rule()){};
    lastActivity_ = nowSeconds();
    return rule();
}

// The most particular right decides: for the slot, for its type, for its group.
bool CSecurity::FindRule(u8 slot, u16 level) const
{
    const AppType type = getAppType(slot);
    // Only the low byte of the code is compared. A level 1 right for slot 5 refuses writing there
    // even if its type has level 2.
    auto granted = levelOfFirst(rights_, Kind::AppSlot, [slot](u32 code) { return static_cast<u8>(code) == slot; });
    if (!granted)
        granted = levelOfFirst(rights_, Kind::AppType, [type](u32 code) { return code == static_cast<u32>(type); });
    // Groups share the kind of the types, so a separate pass lets an exact type win wherever it
    // stands in the list.
    if (!granted)
        granted = levelOfFirst(rights_, Kind::AppType, [type](u32 code) { return groupHolds(code, type); });
    return !granted || *granted >= level;
}

bool CSecurity::HasAccess(u8 slot, u16 level)
{
    return Check([&] { return FindRule(slot, level); });
}

bool CSecurity::HasRegisterAccess(RegAddr address, u16 level)
{
    return Check([&] {
        // The register's own right can only add to what FindRule grants, so a low level here takes
        // nothing away.
        const auto own = levelOfLast(rights_, Kind::Register, std::bit_cast<u32>(address));
        return ((own && *own >= level) || FindRule(address.app, level)) &&
               (!isPortSecurityRegister(address, level) || MayChangeSecurity());
    });
}

bool CSecurity::HasFileAccess(std::string_view path, u16 level)
{
    return Check([&] {
        const auto plain = normalisePath(path);
        if (!plain)
            return false;
        // Paths outside cold storage go through dataPath, as the constant in isSecurityFile does,
        // so that the two can be compared.
        const std::string full = isWithin(*plain, coldRoot) ? *plain : dataPath(*plain);
        return FindRule(findAppByPath(full), level) && (!isSecurityFile(full, level) || MayChangeSecurity());
    });
}

u16 CSecurity::GetLevelForType(u32 code)
{
    return Check([&] { return levelOfLast(rights_, Kind::AppType, code).value_or(0); });
}

} // namespace qd
