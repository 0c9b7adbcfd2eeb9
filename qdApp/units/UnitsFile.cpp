#include "units/UnitsFile.h"

#include "framework/AppTypes.h"
#include "qdCommon/Checksums.h"
#include "qdCommon/Text.h"

namespace qd {

namespace {

constexpr char usfMark = 'x';
constexpr std::string_view usfPartNumber = "2104911-001";

ConstBytes bytesOfRows(std::span<const UnitsRow> rows)
{
    return {reinterpret_cast<const u8*>(rows.data()), rows.size_bytes()};
}

/// Every revision of the format will do.
bool isOurFormat(std::string_view partNumber)
{
    const std::string_view number = usfPartNumber.substr(0, usfPartNumber.find('-') + 1);
    return partNumber.starts_with(number) && parseInt(partNumber.substr(number.size())) >= 0;
}

} // namespace

UsfHeader BuildUnitsFileHeader(std::span<const UnitsRow> rows)
{
    return {.mark = usfMark,
            .headerLength = sizeof(UsfHeader),
            .tableName = "Box Default",
            .one = 1,
            .writerPartNumber = programPartNumber,
            .formatPartNumber = usfPartNumber,
            .rowSize = sizeof(UnitsRow),
            .rowCount = static_cast<u16>(rows.size()),
            .rowsCrc = calcCrc16(fileCrcSeed, bytesOfRows(rows))};
}

std::vector<u8> encodeUnitsFile(std::span<const UnitsRow> rows)
{
    std::vector<u8> file(sizeof(UsfHeader) + rows.size_bytes());
    store(file, BuildUnitsFileHeader(rows));
    copyBytes(Bytes(file).subspan(sizeof(UsfHeader)), bytesOfRows(rows));
    return file;
}

std::optional<UnitsTable> decodeUnitsFile(ConstBytes file)
{
    const auto header = load<UsfHeader>(file);
    const auto rows = load<UnitsTable>(file, sizeof header);
    const bool isUnitsFile = header.mark == usfMark && header.zero1 == 0 && header.headerLength == sizeof header &&
                             header.zero63 == 0 && isOurFormat(header.formatPartNumber);
    const bool isWhole = header.rowSize == sizeof(UnitsRow) && header.rowCount == rows.size() &&
                         file.size() >= sizeof header + sizeof rows &&
                         header.rowsCrc == calcCrc16(fileCrcSeed, bytesOf(rows));
    return isUnitsFile && isWhole ? std::optional(rows) : std::nullopt;
}

} // namespace qd
