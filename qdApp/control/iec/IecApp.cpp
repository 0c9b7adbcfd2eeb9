#include "control/iec/IecApp.h"

#include "framework/AppCatalog.h"
#include "platform/FileSystem.h"
#include "qdCommon/Files.h"
#include "qdCommon/Paths.h"

#include <cstdio>
#include <fmt/core.h>

namespace qd {

using namespace iec;

namespace {

constexpr u32 tableOffset = sizeof(CfgHeader3) + sizeof(Settings);

} // namespace

std::string iec::defaultMapPath(u16 resource)
{
    return fmt::format("{}\\IDS{:03x}01", runtimeFolder, resource);
}

bool iec::isRuntimePath(std::string_view path)
{
    const std::optional<std::string> normal = normalisePath(path);
    return normal && isWithin(*normal, runtimeFolder) && !isWithin(runtimeFolder, *normal);
}

CiecApp::CiecApp(const AppSetup& setup) : CqdApp(setup), runtime_(makeRuntime())
{
    SetUp(AppType::Iec);
    if (!ReadCfg()) {
        settings_ = {};
        ChooseResource();
        settingsChanged_ = true;
    }
}

// The server thread has ended. What it did not save yet is saved here.
CiecApp::~CiecApp()
{
    if (connection_ != 0) {
        const u16 resource = settings_.resource;
        DisconnectResource();
        runtime_->terminate(resource);
    }
    runtime_->stopProcesses();
    if (settingsChanged_ && !FilesAreBeingRemoved())
        WriteCfg();
}

void CiecApp::Initialize()
{
    StartThread(
        "IEC Server", ThreadPriority(), [this] { ServerLoop(); }, StartGate::Wait, Waits::OnHost);
}

void CiecApp::RequestStop()
{
    wake_.set();
    CqdApp::RequestStop();
}

std::string CiecApp::GetPartNumber() const
{
    return partNumber_.empty() ? CqdApp::GetPartNumber() : partNumber_;
}

bool CiecApp::ReadCfg()
{
    CfgHeader3 header;
    File file = OpenCfg(MakeAppPath(ConfigFile()), header);
    Settings stored;
    if (!file || !file.readValue(stored))
        return false;
    settings_ = stored;
    settings_.registerCount = std::min(settings_.registerCount, maxRegisterCount);
    ReadRegisterTable();
    return true;
}

/// Entries that the file lacks are 0.0.0.
void CiecApp::ReadRegisterTable()
{
    registerTable_.assign(settings_.registerCount, RegAddr{});
    if (registerTable_.empty())
        return;
    CfgHeader3 header;
    File file = OpenCfg(MakeAppPath(ConfigFile()), header);
    if (file)
        file.readAt(tableOffset,
                    Bytes(reinterpret_cast<u8*>(registerTable_.data()), registerTable_.size() * sizeof(RegAddr)));
}

void CiecApp::WriteCfg()
{
    std::vector<u8> content;
    {
        const AppLock lock(*this);
        settingsChanged_ = false;
        const auto settings = bytesOf(settings_);
        const auto* table = reinterpret_cast<const u8*>(registerTable_.data());
        content.assign(settings.begin(), settings.end());
        content.insert(content.end(), table, table + registerTable_.size() * sizeof(RegAddr));
    }
    File file = CreateCfg(MakeAppPath(ConfigFile()));
    if (!file || file.write(content) != content.size() || !file.close())
        settingsChanged_ = true;
}

bool CiecApp::SaveUnsaved()
{
    if (!settingsChanged_ || FilesAreBeingRemoved())
        return true;
    WriteCfg();
    return !settingsChanged_;
}

/// The resource of the n-th resource file of the runtime's folder, for the n-th app; n itself when there are fewer.
void CiecApp::ChooseResource()
{
    const u32 wanted = Instance() + 1u;
    const std::vector<FileInfo> found = findFiles(fmt::format("{}\\ISP???03", runtimeFolder), PathKind::Absolute);
    settings_.resource = static_cast<u16>(wanted);
    if (found.size() >= wanted) {
        unsigned number = 0;
        if (std::sscanf(found[wanted - 1].name.c_str() + 3, "%3X", &number) == 1)
            settings_.resource = static_cast<u16>(number);
    }
    settings_.mapPath = defaultMapPath(settings_.resource);
}

void CiecApp::ClearVariables()
{
    map_ = {};
}

void CiecApp::LoadVariableMap()
{
    ClearVariables();
    const std::string path(settings_.mapPath.view());
    if (!isRuntimePath(path))
        return;
    if (const std::optional<std::string> text = fileReadText(path, PathKind::Absolute))
        map_ = parseVariableMap(*text);
    ReadNamedSettings();
}

/// A resource may name the device's part number and the size of the register table in variables of its own.
void CiecApp::ReadNamedSettings()
{
    for (const Variable& variable : map_.variables) {
        const std::string_view name = variable.nameView();
        const auto is = [name](std::string_view wanted) {
            return name.size() == wanted.size() &&
                   std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   });
        };
        if (variable.type == stringType && is("PartNumber")) {
            std::array<u8, stringValueSize> value{};
            if (ReadVariable(variable, value))
                partNumber_.assign(reinterpret_cast<const char*>(value.data()) + 2, std::min<size_t>(value[1], 11));
        } else if (variable.type == unsignedLongType && is("NumRegisters")) {
            u32 count = 0;
            if (ReadVariable(variable, writableBytesOf(count)))
                SetRegisterCount(count);
        }
    }
}

void addIecApps(AppCatalog& catalog)
{
    catalog.add<CiecApp>(AppType::Iec);
}

} // namespace qd
