/*
 * Applies a downloaded configuration to the run, with the field table chosen by the method that
 * the record names, not by the one the run uses now.
 */
#include "measurement/ConfigRecords.h"
#include "measurement/orifice/Aga3App.h"

namespace qd {

u32 Caga3App::ApplyConfigDownload(ConstBytes record)
{
    constexpr u32 size1985 = sizeof(Aga3ConfigDownload<FactorSection1985>);
    constexpr u32 size1992 = sizeof(Aga3ConfigDownload<MethodSection1992>);
    const auto method = load<CalcMethod>(record, offsetof(TubeConfigDownload, method));

    // The method's fields first, then the common ones.
    if (method == CalcMethod::Aga3_1985 && record.size() >= size1985) {
        ConfigFields1985().apply(*this, record);
        CommonFields().apply(*this, record);
        return size1985;
    }
    if ((method == CalcMethod::Aga3_1992 || method == CalcMethod::Aga3_2012) && record.size() >= size1992) {
        ConfigFields1992().apply(*this, record);
        CommonFields().apply(*this, record);
        return size1992;
    }
    // Nothing has been changed on this path: a record for another method, or one too short for its
    // method, is turned down whole.
    return 0;
}

} // namespace qd
