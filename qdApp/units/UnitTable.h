#pragma once

#include "units/Units.h"

#include <mutex>
#include <vector>

namespace qd {

/// Heads the unit table's file, and the files that were made against that table.
struct [[gnu::packed]] UnitTabVersion {
    u32 partNumber;
    u16 version;

    constexpr bool operator==(const UnitTabVersion&) const = default;
};

/// "Unit_tab.ini" is this, then the names of the classes, then the units by class and code.
struct [[gnu::packed]] UnitTabHeader {
    UnitTabVersion version;
    UnitTabVersion versionCopy;
    u16 classCount;
    u16 unitCount;
};
static_assert(sizeof(UnitTabHeader) == 16);

using UnitClassName = FixedText<65>;

struct [[gnu::packed]] UnitRecord {
    u8 unitClass;
    u8 code;
    float factor; ///< how many of the class's first unit one of this is
    FixedText<11> name;
};
static_assert(sizeof(UnitRecord) == 17);

/// A conversion as hosts ask for it through registers. Its first `labelSize` bytes alone ask for the source's label.
struct [[gnu::packed]] UnitConversionRequest {
    static constexpr size_t labelSize = 72;

    RegText text; ///< receives the label, or the converted float
    u32 unitClass;
    u8 fromCode;
    u16 fromFlags;
    u8 toCode;
    u16 toFlags;
    float value;
    u8 reserved[65];
};
static_assert(sizeof(UnitConversionRequest) == 144);
static_assert(offsetof(UnitConversionRequest, toCode) == UnitConversionRequest::labelSize);

/// All units that the device knows. It starts as the built-in table, which the file replaces once, at start-up; from
/// then on it is only read, by any thread.
class CUnitTable {
public:
    static constexpr std::string_view fileName = "Unit_tab.ini";

    CUnitTable();

    /// Reads the file at the first call, after writing it if it is missing or too old. A file that is damaged is left
    /// alone, and the built-in table stays in use.
    void EnsureLoaded();
    bool IsFileValid() const;
    bool WriteDefaultFile() const;
    bool Load();

    const UnitTabHeader& Header() const { return header_; }
    /// By position in the whole table.
    std::optional<UnitRecord> GetUnitRecord(u32 index) const;
    std::optional<std::string> GetUnitName(u32 index) const;
    bool HasUnit(UnitClass unitClass, u32 code) const { return Find(unitClass, code) != nullptr; }

    /// In single precision, without allocation. It is the source's flags that say whether prefix and time base count.
    /// A value whose class or units the table lacks stays as it is.
    float Convert(float value, UnitClass unitClass, Unit from, Unit to) const;
    /// "MCF/dy". Empty for a unit that the table lacks.
    std::string MakeLabel(UnitClass unitClass, Unit unit) const;

    /// The same two, in place.
    void Convert(UnitConversionRequest& request) const;
    void MakeLabel(UnitConversionRequest& request) const;

private:
    struct ClassRange {
        u32 first = 0;
        u32 count = 0;
    };

    bool Install(ConstBytes file);
    const UnitRecord* Find(UnitClass unitClass, u32 code) const;
    std::optional<float> Ratio(UnitClass unitClass, u32 numerator, u32 denominator) const;
    std::optional<float> Scale(float value, UnitClass unitClass, Unit from, Unit to) const;
    std::optional<float> ConvertGravity(float value, UnitClass unitClass, Unit from, Unit to) const;

    std::once_flag loaded_;
    UnitTabHeader header_{};
    std::vector<ClassRange> classes_;
    std::vector<UnitRecord> units_;
};

/// The device's one table.
CUnitTable& unitTable();

/// The folder of the unit table and of the conversion app, under the data root.
constexpr std::string_view unitsFolder = "\\Suconvert";
std::string suUnitsFilePath(std::string_view name);

/// From one unit of pressure to another.
float suUnitFactor(u8 fromCode, u8 toCode);
float suConvertTemperatureF(u8 toCode, float degF);
/// T(to) = T(from) x factor + offset; 1 and 0 for codes that are no temperatures.
float temperatureScaleFactor(u8 fromCode, u8 toCode);
float temperatureScaleOffset(u8 fromCode, u8 toCode);

} // namespace qd
