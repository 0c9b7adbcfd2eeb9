/*
 * Takes over a host's configuration download; a record shorter than the download structure returns
 * 0 and changes nothing.
 */
#include "measurement/ConfigRecords.h"
#include "measurement/linear/Aga7App.h"

namespace qd {

u32 Caga7App::ApplyConfigDownload(ConstBytes record)
{
    if (record.size() < sizeof(Aga7ConfigDownload))
        return 0;
    HeadFields().apply(*this, record);
    return ApplyExtraConfig(record);
}

} // namespace qd
