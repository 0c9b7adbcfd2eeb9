#include "measurement/ConfigRecords.h"
#include "measurement/orifice/Aga3App.h"

namespace qd {

u32 Caga3App::ApplyConfigDownload(ConstBytes record)
{
    constexpr u32 size1985 = sizeof(Aga3ConfigDownload<FactorSection1985>);
    constexpr u32 size1992 = sizeof(Aga3ConfigDownload<MethodSection1992>);
    const auto head = load<TubeConfigDownload>(record);

    if (head.method == CalcMethod::Aga3_1985 && record.size() >= size1985) {
        ApplyConfigRecord1985(head, load<FactorSection1985>(record, sizeof head));
        ApplyCommonDownload(head);
        return size1985;
    }
    if ((head.method == CalcMethod::Aga3_1992 || head.method == CalcMethod::Aga3_2012) && record.size() >= size1992) {
        ApplyConfigRecord1992(head, load<MethodSection1992>(record, sizeof head));
        ApplyCommonDownload(head);
        return size1992;
    }
    return 0;
}

void Caga3App::ApplyConfigRecord1992(const TubeConfigDownload& head, const MethodSection1992& section)
{
    WriteOwn(TubeRegister::airCompressibility, section.airCompressibility);
    WriteOwn(TubeRegister::orificeExpansion, section.orificeExpansion);
    WriteOwn(TubeRegister::pipeExpansion, section.pipeExpansion);
    WriteOwn(TubeRegister::fixedCd, section.fixedCd);
    WriteOwn(TubeRegister::options1992,
             switched(config_.calc.options1992, {{Option1992::UseCalculatedCd, section.useCalculatedCd},
                                                 {Option1992::UseFaux, head.useFaux},
                                                 {Option1992::UpstreamTap, head.upstreamTap}}));
    WriteOwn(TubeRegister::factors1992, switched(config_.calc.factors1992, {{Factor1992::UseY, head.useY},
                                                                            {Factor1992::UseFpv, head.useFpv},
                                                                            {Factor1992::UseFw, head.useFw}}));
    WriteOwn(DpRegister::orificeReferenceTemperature, section.orificeReferenceTemperature);
    WriteOwn(DpRegister::pipeReferenceTemperature, section.pipeReferenceTemperature);
}

void Caga3App::ApplyConfigRecord1985(const TubeConfigDownload& head, const FactorSection1985& section)
{
    WriteOwn(TubeRegister::fb, section.fb);
    WriteOwn(TubeRegister::staticFactors,
             switched(config_.calc.staticFactors, {{StaticFactor::UseFpb, section.useFpb},
                                                   {StaticFactor::UseFtb, section.useFtb},
                                                   {StaticFactor::UseFg, section.useFg},
                                                   {StaticFactor::UseFb, section.useFb},
                                                   {StaticFactor::UseFaux, head.useFaux},
                                                   {StaticFactor::UpstreamTap, head.upstreamTap}}));
    WriteOwn(TubeRegister::factors1985, switched(config_.calc.factors1985, {{Factor1985::UseFtf, section.useFtf},
                                                                            {Factor1985::UseY, head.useY},
                                                                            {Factor1985::UseFr, section.useFr},
                                                                            {Factor1985::UseFa, section.useFa},
                                                                            {Factor1985::UseFpv, head.useFpv},
                                                                            {Factor1985::UseFw, head.useFw}}));
}

void Caga3App::ApplyCommonDownload(const TubeConfigDownload& head)
{
    CommonConfigFields().apply(*this, bytesOf(head));
}

} // namespace qd
