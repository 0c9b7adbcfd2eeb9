/*
 * Puts a typed header at the front of an app's configuration files and checks it on the way back
 * in. The public calls lead to three templates, so both header layouts obey the same rules. A
 * block load or save goes through the app's own type, version and directory.
 */
#include "framework/BaseApp.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

#include <fmt/core.h>

namespace qd {
namespace {

template <class Header>
bool readHeader(File& file, Header& header, AppType type)
{
    // The header is filled before its type is compared, so after a refusal it may hold another app
    // type's values.
    return file.readValue(header) && header.type == type;
}

template <class Header>
File openHeaded(std::string_view path, Header& header, AppType type)
{
    File file = fileOpen(path);
    return readHeader(file, header, type) ? std::move(file) : File();
}

template <class Header>
File createHeaded(std::string_view path, const Header& header)
{
    File file = fileCreate(path);
    // A file whose header did not go out whole is discarded, so that it does not replace a good
    // one.
    if (!file.writeValue(header))
        file.discard();
    return file;
}

} // namespace

void CqdBaseApp::WriteCfg()
{
    writeSystemLog(
        fmt::format("App {} of type {} has not implemented WriteCfg( void )", slot_, static_cast<int>(type_)));
}

void CqdBaseApp::SaveToCold()
{
    // Paths are relative to the data root, so an empty directory would not name a folder of this
    // app's own.
    if (appDir_.empty())
        return;
    saveToCold(appDir_, "*.cfg");
    saveToCold(appDir_, "*.cal");
}

bool CqdBaseApp::ReadHeader3(File& file, CfgHeader3& header) const
{
    return readHeader(file, header, type_);
}

bool CqdBaseApp::ReadHeader7(File& file, CfgHeader7& header) const
{
    return readHeader(file, header, type_);
}

File CqdBaseApp::OpenCfg(std::string_view path, CfgHeader3& header) const
{
    return openHeaded(path, header, type_);
}

File CqdBaseApp::OpenCfg7(std::string_view path, CfgHeader7& header) const
{
    return openHeaded(path, header, type_);
}

File CqdBaseApp::CreateCfg(std::string_view path) const
{
    return CreateCfg3(path, {type_, version_});
}

File CqdBaseApp::CreateCfg3(std::string_view path, const CfgHeader3& header)
{
    return createHeaded(path, header);
}

File CqdBaseApp::CreateCfg7(std::string_view path, const CfgHeader7& header)
{
    return createHeaded(path, header);
}

bool CqdBaseApp::WriteOwnHeader(File& file) const
{
    return file.writeValue(CfgHeader3{type_, version_});
}

bool CqdBaseApp::WriteRecord(File& file, ConstBytes data, u8 tag, u16 version)
{
    // Ten bytes of data make a record of 17: seven of header, whose length field says 10, then the
    // data.
    return file.writeValue(TaggedRecordHeader{tag, version, static_cast<u32>(data.size())}) &&
           file.write(data) == data.size();
}

bool CqdBaseApp::LoadCfgBlock(std::string_view name, Bytes block) const
{
    CfgHeader3 header;
    // Read into a scratch copy first, so that a short file leaves the caller's block, perhaps
    // holding defaults, as it was.
    std::vector<u8> stored(block.size());
    if (OpenCfg(MakeAppPath(name), header).read(stored) != stored.size())
        return false;
    copyBytes(block, stored);
    return true;
}

bool CqdBaseApp::SaveCfgBlock(std::string_view name, ConstBytes block) const
{
    File file = CreateCfg(MakeAppPath(name));
    // Closing counts towards success, since only then does the new file replace the old.
    return file.write(block) == block.size() && file.close();
}

} // namespace qd
