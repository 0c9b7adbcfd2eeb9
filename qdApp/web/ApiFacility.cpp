#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "web/Api.h"
#include "web/ApiLists.h"
#include "web/WebFacility.h"

namespace qd {
namespace {

using Handle = bool (WebFacility::*)(std::span<const WebFacility::Record>);

bool handOver(std::string_view list, Handle handle)
{
    if (list.empty())
        return false;
    std::vector<WebFacility::Record> records;
    for (const std::string_view item : listItems(list))
        records.push_back(split(item, fieldSeparator));
    // The facility app is saved before the page has its answer.
    SaveBeforeAnswer request;
    const auto facility = getAppAs<WebFacility>(findAppOfType(AppType::Facility));
    const bool handled = !facility || ((*facility).*handle)(records);
    return request.save() && handled;
}

} // namespace

bool webAppSetApplications(std::string_view records)
{
    return handOver(records, &WebFacility::SetApplications);
}

bool webAppSetTrendFiles(std::string_view records)
{
    return handOver(records, &WebFacility::SetTrendFiles);
}

bool webAppSetDataPoints(std::string_view records)
{
    return handOver(records, &WebFacility::SetDataPoints);
}

std::optional<std::string> webAppGetAllXmlChangeTime()
{
    const auto facility = getAppAs<WebFacility>(findAppOfType(AppType::Facility));
    return facility ? std::optional(facility->XmlChangeTimes()) : std::nullopt;
}

} // namespace qd
