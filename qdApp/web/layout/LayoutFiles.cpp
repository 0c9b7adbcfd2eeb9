/*
 * Moves the layout's XML between files and pugixml documents, each file read or written whole. A
 * save first collects the document as text in memory and then hands it to fileReplace; the layout
 * goes to an absolute path, the stations file to the data root. The load and save functions take
 * no lock themselves, so a caller holds one FilesLock from its load to its save, or another
 * caller's change in between would be lost.
 */
#include "web/layout/LayoutFiles.h"

#include "kit/Io.h"
#include "platform/Board.h"
#include "qdCommon/Files.h"

#include <fmt/core.h>
#include <pugixml.hpp>

namespace qd::layout_files {
namespace {

constexpr std::string_view contentFolder = "\\Flash\\web";

struct LayoutFilesMutex {
    Mutex mutex;
};

bool parse(pugi::xml_document& document, std::string_view text)
{
    document.reset();
    if (document.load_buffer(text.data(), text.size()))
        return true;
    // After an error pugixml leaves the nodes that it had read by then. They are dropped, since a
    // caller may go on with the document after a false and add its own elements.
    document.reset();
    return false;
}

bool save(const pugi::xml_document& document, std::string_view path, PathKind kind)
{
    struct Collect : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } collected;
    document.save(collected, "\t", pugi::format_indent, pugi::encoding_auto);
    return fileReplace(path, bytesOfText(collected.text), kind);
}

} // namespace

FilesLock::FilesLock() : lock_(board().part<LayoutFilesMutex>().mutex) {}

bool loadTemplate(pugi::xml_document& document, std::string_view name, ConstBytes builtInContent)
{
    // A file found in the folder decides alone: when its text does not parse, the built-in copy is
    // not tried.
    if (const auto text = fileReadText(fmt::format("{}\\{}", contentFolder, name), PathKind::Absolute))
        return parse(document, *text);
    document.reset();
    if (builtInContent.empty())
        return false;
    const auto archive = kit::openZipIo(builtInContent);
    const auto text = archive ? archive->readAll(name) : std::nullopt;
    return text && parse(document, *text);
}

bool loadStations(pugi::xml_document& document)
{
    const auto text = fileReadText(stationsPath);
    if (text)
        return parse(document, *text);
    document.reset();
    return false;
}

bool saveLayout(const pugi::xml_document& document)
{
    return save(document, layoutPath, PathKind::Absolute);
}

bool saveStations(const pugi::xml_document& document)
{
    return save(document, stationsPath, PathKind::Data);
}

} // namespace qd::layout_files
