#pragma once

#include "measurement/TubeDescriptors.h"
#include "measurement/TubeRuntime.h"

#include <optional>
#include <utility>

/// \file
/// The pieces from which the meter classes put their current-data and configuration records together.

namespace qd {

/// What a class's descriptors say of its records under the present method.
struct HostRecordFormats {
    RecordFormat currentData;
    RecordFormat configuration;
    u16 downloadSize;

    /// Nothing for any but the arrays 81, 82 and 90.
    std::optional<u16> sizeOf(u32 array) const;
};

void describeRecords(TubeArchiveDescriptor& descriptor, const HostRecordFormats& formats);

/// A selection with the mask of the values that it offers.
template <class T>
struct [[gnu::packed]] Selection {
    T value;
    u16 offered;
};

/// The limits of a pressure input, and the calibration points of the I/O point behind it.
struct [[gnu::packed]] PressureInputRecord {
    float lowLimit;
    float highLimit;
    float calibration[5];
};

PressureInputRecord pressureInputRecord(RegAddr input, float lowLimit, float highLimit);
/// The calibrated span of an I/O point; none for no input.
InputRange inputRangeOf(RegAddr input);
float temperatureBiasOf(RegAddr input);
ContactRecord contactRecord(const ContactSettings& contact);
ContactRecordExtension contactExtension(const ContactSettings& contact);

/// The inverse of `present * factor`, which leaves a value to the last bit as it is when the record shows it unchanged.
inline float fromRecord(float recorded, float factor, float present)
{
    return recorded == present * factor ? present : recorded / factor;
}

/// `flags` with each of the bits set as its byte of a record says.
template <class Bit>
Flags<Bit> switched(Flags<Bit> flags, std::initializer_list<std::pair<Bit, bool>> switches)
{
    for (const auto& [bit, on] : switches)
        flags.set(bit, on);
    return flags;
}

} // namespace qd
