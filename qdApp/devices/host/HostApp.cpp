#include "devices/host/HostApp.h"

#include "devices/host/HostRegisters.h"
#include "framework/AppCatalog.h"
#include "framework/RegisterTable.h"
#include "framework/TextRegisters.h"

namespace qd {
namespace {

using texts::wholeText;

} // namespace

ChostApp::ChostApp(const AppSetup& setup) : CqdApp(setup)
{
    SetUp(AppType::HostInterface);
    if (!ReadCfg()) {
        record_.partNumber = CqdApp::GetPartNumber();
        WriteCfg();
    }
}

const RegisterMap& ChostApp::Registers() const
{
    static const RegisterMap map = [] {
        const auto record = place(&ChostApp::record_);
        // clang-format off
        // A host moves each text as its whole field, and the byte counts say so: 32 for name and station, 65 for the
        // part number.
        RegisterMap texts({registerArray<RegText>(0, "Texts", {
            wholeText(reg(HostRegister::name.index, "Name").unit("31 characters"), record[&HostCfgRecord::name]),
            wholeText(reg(HostRegister::station.index, "Station").unit("31 characters"), record[&HostCfgRecord::station]),
            wholeText(reg(HostRegister::partNumber.index, "Part number").unit("64 characters"),
                      record[&HostCfgRecord::partNumber]),
        })});
        // clang-format on
        return std::move(texts.afterUnlockEvery(&ChostApp::SaveCfg));
    }();
    return map;
}

std::string ChostApp::GetPartNumber() const
{
    const AppLock lock(*this);
    return std::string(record_.partNumber.view());
}

bool ChostApp::ReadCfg()
{
    CfgHeader3 header{};
    File file = OpenCfg(MakeAppPath(ConfigFile()), header);
    if (!file)
        return false;
    file.read(writableBytesOf(record_));
    // A file may leave out a text's zero: each field keeps what fits before its last byte.
    record_.name = record_.name.view();
    record_.station = record_.station.view();
    record_.partNumber = record_.partNumber.view();
    return true;
}

void ChostApp::WriteCfg()
{
    const AppLock lock(*this);
    File file = CreateCfg(MakeAppPath(ConfigFile()));
    file.writeValue(record_);
}

void addHostApps(AppCatalog& catalog)
{
    catalog.add<ChostApp>(AppType::HostInterface);
}

} // namespace qd
