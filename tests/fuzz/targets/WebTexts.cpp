#include "AllApps.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "fuzz/targets/Targets.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"
#include "web/Api.h"
#include "web/Content.h"
#include "web/exports/SdCollection.h"
#include "web/facility/FacilityModel.h"
#include "web/layout/Layout.h"
#include "web/trends/TrendText.h"

#include <pugixml.hpp>
#include <stdexcept>

namespace qd::fuzz {
namespace {

bool isWellFormed(const std::string& path, PathKind kind = PathKind::Data)
{
    const auto content = fileReadAll(path, kind);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        content ? document.load_buffer(content->data(), content->size()) : pugi::xml_parse_result();
    return !content || parsed || parsed.status == pugi::status_no_document_element;
}

/// A file that is missing is no fault, nor is one that holds no element (the layout without its templates); one that
/// holds anything else must be well-formed.
void requireWellFormed(const std::string& path, PathKind kind = PathKind::Data)
{
    if (!isWellFormed(path, kind))
        throw std::logic_error("a stored XML file that does not parse: " + path);
}

/// The facility app beside a meter run, a trend app and a tank, whose slots the texts may name.
struct FacilityDevice {
    FacilityDevice()
    {
        constexpr int unusedPorts = 65000;
        device.options().portOffset = unusedPorts;
        device.restart();
        facility = device.addApp(AppType::Facility);
        for (const AppType type : {AppType::OrificeRun, AppType::Trend, AppType::TankGauge})
            device.addApp(type);
        device.step(2);
    }

    std::string path(std::string_view title) const
    {
        return getApp(facility)->MakeAppPath(std::string(title) + ".xml");
    }
    std::vector<std::string> xmlFiles() const
    {
        std::vector<std::string> files{path("Facility")};
        for (const facility::ListInfo& list : facility::lists())
            files.push_back(path(list.title));
        return files;
    }

    test::TestDevice device{addAllApps, [](AppCatalog& catalog) {
                                for (const AppType type : {AppType::System, AppType::Communications})
                                    catalog.makers.erase(type);
                            }};
    u8 facility = 0;
};

enum class FacilityRequest : u8 { Applications, TrendFiles, DataPoints, ImportList, LayoutCommand, Count };

/// What a page sends after a text ends, split at the first of these so that the text can also be given in parts.
constexpr char itemEnd = '~';

std::pair<std::string_view, std::string_view> splitAtFirst(std::string_view text, char separator)
{
    const size_t at = text.find(separator);
    return at == text.npos ? std::pair(text, std::string_view()) : std::pair(text.substr(0, at), text.substr(at + 1));
}

std::string textOf(const TrendDefinitionImage& definition, bool analysis)
{
    return analysis ? analysisDefinitionText(definition) : trendDefinitionText(definition);
}

/// A definition that its own file does not give back would change each time a host reads it and writes it again.
void requireStoredAsItIs(const TrendDefinitionImage& definition, bool analysis)
{
    const auto stored = parseTrendDefinition(trendDefinitionBytes(definition), TrendFileSize::Exact);
    require(stored && textOf(*stored, analysis) == textOf(definition, analysis),
            "a definition that its own file does not give back");
}

/// Text, definition, and text again, as a page that shows a definition that it made and stores it again. (A file from
/// elsewhere may hold texts with the separators in them, which no page can edit.)
void requireEditedAsItIs(const TrendDefinitionImage& definition, bool analysis)
{
    const std::string text = textOf(definition, analysis);
    require(text.ends_with(itemEnd), "a definition text without its end");
    const auto [head, items] = splitAtFirst(std::string_view(text).substr(0, text.size() - 1), itemEnd);
    const auto again = analysis ? analysisDefinitionOf(head, items) : trendDefinitionOf(head, items);
    require(again.has_value(), "a definition that the page shows but cannot store");
    require(textOf(*again, analysis) == text, "a definition that changes when it is stored unchanged");
}

} // namespace

/// The records of the facility pages' lists, list files to import, and the layout's station and facility commands.
/// Whatever they hold, every XML file stored afterwards parses.
Target facilityRequests()
{
    return [site = std::make_shared<FacilityDevice>()](ConstBytes bytes) {
        Input input(bytes);
        const auto request = static_cast<FacilityRequest>(input.take<u8>() % static_cast<u8>(FacilityRequest::Count));
        const u8 choice = input.take<u8>();
        const std::string text(asText(input.takeBytes(bytes.size())));
        // A file to import that does not load is left as it is: only the others must parse.
        std::string imported;
        std::vector<u8> before;
        switch (request) {
        case FacilityRequest::Applications: webAppSetApplications(text); break;
        case FacilityRequest::TrendFiles: webAppSetTrendFiles(text); break;
        case FacilityRequest::DataPoints: webAppSetDataPoints(text); break;
        case FacilityRequest::ImportList: {
            const facility::ListInfo& list = facility::lists()[choice % (facility::listCount - 1)];
            imported = site->path(list.title);
            before = fileReadAll(imported).value_or(std::vector<u8>());
            fileReplace(imported, bytesOfText(text));
            // Array 104 holds the times at which the lists changed, from index 1; a new one has the file imported.
            const RegAddr changed{site->facility, 104, 1u + list.timeSlot};
            writeRegU32(changed, regU32(changed) + 1);
            break;
        }
        case FacilityRequest::LayoutCommand: runOperatorLayoutCommand(choice % 4, text, webContentArchive()); break;
        case FacilityRequest::Count: break;
        }
        site->device.step();
        if (!imported.empty() && !isWellFormed(imported))
            fileReplace(imported, before);
        for (const std::string& path : site->xmlFiles())
            requireWellFormed(path);
        requireWellFormed("\\qddpxml.cfg");
        requireWellFormed("\\Flash\\web\\OperatorLayout.xml", PathKind::Absolute);
    };
}

/// The texts in which the trend pages edit a definition, and definition files as a host may have left them.
Target trendDefinitions()
{
    // A definition takes the board's clock for its creation time.
    const auto board = std::make_shared<test::TestDevice>(std::initializer_list<test::TestDevice::Library>{});
    return [board](ConstBytes bytes) {
        Input input(bytes);
        const u8 choice = input.take<u8>();
        const ConstBytes rest = input.takeBytes(bytes.size());
        const bool analysis = (choice & 1) != 0;
        if ((choice & 2) != 0) {
            const auto size = (choice & 4) != 0 ? TrendFileSize::Counted : TrendFileSize::Exact;
            if (const auto definition = parseTrendDefinition(rest, size))
                requireStoredAsItIs(*definition, analysis);
            return;
        }
        const auto [head, items] = splitAtFirst(asText(rest), itemEnd);
        if (const auto definition = analysis ? analysisDefinitionOf(head, items) : trendDefinitionOf(head, items)) {
            requireEditedAsItIs(*definition, analysis);
            requireStoredAsItIs(*definition, analysis);
        }
        isTrendName(asText(rest));
        // A text of a page ends at its first zero.
        const std::string_view text = asText(rest).substr(0, asText(rest).find('\0'));
        const std::string element = "<a b=\"" + xmlEscaped(text) + "\">" + xmlEscaped(text) + "</a>";
        pugi::xml_document escaped;
        require(escaped.load_buffer(element.data(), element.size()), "an escaped text that breaks its element");
    };
}

/// The command text of an SD-card collection, and the station identifier that names its file.
Target sdCollection()
{
    return [](ConstBytes bytes) {
        const std::string_view text = asText(bytes);
        const exports::CollectionCommand command = exports::parseCollectionCommand(text);
        for (const exports::CollectionItem& item : command.items) {
            require(!item.word.empty() && item.word.size() <= 67, "a word that no item can have");
            exports::parseItemMask(0, item.word);
        }
        const std::string name = exports::collectionFileName(text);
        require(name.size() <= 12 && name != "." && name != ".." &&
                    name.find_first_of("\\/:*?\"<>|") == std::string::npos,
                "a collection file name that is no plain name");
    };
}

} // namespace qd::fuzz
