#pragma once

#include "framework/RegisterPlace.h"
#include "measurement/HostRecordParts.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

/// \file
/// The fields of a configuration record, declared once for the record that a host reads and for the one that it
/// writes back. A row names the field's place in each of the two (either may lack it), the run's register that a
/// download writes, and the value in the run's blocks that the record shows. A download writes the rows in their
/// order and through the run's own registers, so that each change is checked and logged like any other write; the
/// bits of one options register are taken together and written once.
///
///     const auto calc = place(&Caga3App::config_)[&TubeConfig::calc];
///     const auto temperature = place(&Caga3App::config_)[&TubeConfig::temperature];
///     static const ConfigFields<Caga3App> common{
///         field(both(&TubeConfigRecord::fixedTemperature, &TubeConfigDownload::fixedTemperature),
///               TubeRegister::fixedTemperature, temperature[&AnalogInputSettings::fixed]),
///         flags(TubeRegister::meterOptions, calc[&TubeCalcSettings::meterOptions],
///               {bit(both(&TubeConfigRecord::rtdInstalled, &TubeConfigDownload::rtdInstalled),
///                    MeterOption::RtdInstalled)}),
///     };

namespace qd {

/// Where a field lies in the record that a host reads and in the one that it writes.
struct FieldAt {
    std::optional<size_t> upload;
    std::optional<size_t> download;
};

/// A field that both records have, of the same type.
template <class Upload, class Download, class T>
FieldAt both(T Upload::*upload, T Download::*download)
{
    return {table::offsetOfMember(upload), table::offsetOfMember(download)};
}
/// A selection of the record, whose mask the record shows after it, and its value in the download.
template <class Upload, class Download, class T>
FieldAt selected(Selection<T> Upload::*upload, T Download::*download)
{
    return {table::offsetOfMember(upload), table::offsetOfMember(download)};
}
/// Where a section lies in the record that a host reads and in the one that it writes; either may lack it.
struct SectionAt {
    std::optional<size_t> upload;
    std::optional<size_t> download;
};
/// A field of a section, which has the same layout in both records.
template <class Section, class T>
FieldAt in(SectionAt section, T Section::*member)
{
    const size_t offset = table::offsetOfMember(member);
    const auto shifted = [offset](std::optional<size_t> start) {
        return start ? std::optional(*start + offset) : std::nullopt;
    };
    return {shifted(section.upload), shifted(section.download)};
}
/// A section within a section.
template <class Section, class Inner>
SectionAt sectionIn(SectionAt section, Inner Section::*member)
{
    const FieldAt at = in(section, member);
    return {at.upload, at.download};
}
/// Only in the record that a host reads.
template <class Upload, class T>
FieldAt shownOnly(T Upload::*upload)
{
    return {table::offsetOfMember(upload), std::nullopt};
}
inline FieldAt shownOnly(FieldAt at)
{
    return {at.upload, std::nullopt};
}

/// One row: a value, a scaled value or the bits of an options register.
template <class App>
struct ConfigField {
    FieldAt at;
    size_t width;
    std::function<void(App&, Bytes)> show;       ///< fills the field of a record
    std::function<void(App&, ConstBytes)> apply; ///< takes the field from a download; empty when it has none

    /// The same row, whose download is applied only when `accepts(app, value)`.
    template <class Stored>
    ConfigField when(std::function<bool(const App&, Stored)> accepts) &&
    {
        if (apply)
            apply = [at = at, accepts, applied = std::move(apply)](App& app, ConstBytes download) {
                if (accepts(app, load<Stored>(download, *at.download)))
                    applied(app, download);
            };
        return std::move(*this);
    }
};

namespace config {

/// Writes a run's own register, as a download does.
template <class App, class T>
void writeOwn(App& app, OwnRegister target, T value)
{
    app.WriteRegister(target.array, target.index, bytesOf(value));
}

/// The value at `place`, copied: a run's stored blocks are packed, so a field need not be aligned for its type.
template <class T>
T at(const Place<T>& place, RegisterOwner& app)
{
    T value;
    std::memcpy(&value, place.location.find(app, 0), sizeof(T));
    return value;
}

template <class T>
void put(const Place<T>& place, RegisterOwner& app, const T& value)
{
    std::memcpy(place.location.find(app, 0), &value, sizeof(T));
}

template <class T>
void showAt(Bytes record, const std::optional<size_t>& offset, T value)
{
    if (offset)
        store(record.subspan(*offset, sizeof(T)), value);
}

} // namespace config

/// A value kept in the run as `T`, and in both records as `Stored` (a float for a float, a byte for a byte).
/// `shownAs` may change what hosts see; a download that sends back what the record showed then leaves the value as
/// it is, so that a record read and written back changes nothing.
template <class Stored, class App, class T>
ConfigField<App> field(FieldAt at, OwnRegister target, Place<T> source, T (*shownAs)(T) = nullptr)
{
    ConfigField<App> row{at, sizeof(Stored), [at, source, shownAs](App& app, Bytes record) {
                             const T kept = config::at(source, app);
                             config::showAt(record, at.upload, static_cast<Stored>(shownAs ? shownAs(kept) : kept));
                         }};
    if (at.download)
        row.apply = [at, target, source, shownAs](App& app, ConstBytes download) {
            const auto sent = load<Stored>(download.subspan(*at.download, sizeof(Stored)));
            if (shownAs && sent == static_cast<Stored>(shownAs(config::at(source, app))))
                return;
            config::writeOwn(app, target, sent);
        };
    return row;
}
template <class App, class T>
ConfigField<App> field(FieldAt at, OwnRegister target, Place<T> source, T (*shownAs)(T) = nullptr)
{
    return field<T, App>(at, target, source, shownAs);
}

/// A value of the run's blocks that only the record that a host reads has.
template <class App, class T>
ConfigField<App> shown(FieldAt at, Place<T> source)
{
    return field<App>(FieldAt{at.upload, std::nullopt}, {}, source);
}

/// A bit of the run's blocks that the records show as a byte, and a download writes to a register of its own.
template <class App, class Bit>
ConfigField<App> flag(FieldAt at, OwnRegister target, Place<Flags<Bit>> source, Bit bit)
{
    ConfigField<App> row{at, 1, [at, source, bit](App& app, Bytes record) {
                             config::showAt(record, at.upload, u8{config::at(source, app).has(bit)});
                         }};
    if (at.download)
        row.apply = [at, target](App& app, ConstBytes download) {
            config::writeOwn(app, target, load<u8>(download, *at.download));
        };
    return row;
}

/// A value that the run works out for hosts, and that a download hands to `applied`, if it has one: a value shown
/// in another form than it is kept, or a section that a part of the run reads and writes as a whole.
template <class Stored, class App>
ConfigField<App> computed(FieldAt at, std::function<Stored(const App&)> shown,
                          std::function<void(App&, Stored)> applied = {})
{
    ConfigField<App> row{at, sizeof(Stored),
                         [at, shown](App& app, Bytes record) { config::showAt(record, at.upload, shown(app)); }};
    if (at.download && applied)
        row.apply = [at, applied](App& app, ConstBytes download) {
            applied(app, load<Stored>(download, *at.download));
        };
    return row;
}

/// A value that the records show in another unit: `factor(app)` of the run's unit. A download stores it in the run
/// without a register, and leaves it to the last bit as it is when the record shows it unchanged.
template <class App>
ConfigField<App> scaledField(FieldAt at, Place<float> source, std::function<float(const App&)> factor)
{
    return {at, sizeof(float),
            [at, source, factor](App& app, Bytes record) {
                config::showAt(record, at.upload, config::at(source, app) * factor(app));
            },
            [at, source, factor](App& app, ConstBytes download) {
                const float kept = config::at(source, app);
                const auto recorded = load<float>(download.subspan(*at.download, sizeof(float)));
                // A value that no calculation can use leaves the one that the run has.
                const float taken = recorded == kept * factor(app) ? kept : recorded / factor(app);
                if (std::isfinite(taken))
                    config::put(source, app, taken);
            }};
}

/// `count` floats one after the other in both records and in the run's registers, from `first` of each.
template <class App>
ConfigField<App> floatRun(FieldAt first, size_t count, OwnRegister firstTarget, Place<float> firstSource)
{
    const auto sourceOf = [firstSource](size_t i) {
        return Place<float>{{firstSource.location.block, firstSource.location.offset + i * sizeof(float)}};
    };
    return {first, count * sizeof(float),
            [first, count, sourceOf](App& app, Bytes record) {
                for (size_t i = 0; i < count; ++i)
                    config::showAt(record, std::optional(*first.upload + i * sizeof(float)),
                                   config::at(sourceOf(i), app));
            },
            [first, count, firstTarget](App& app, ConstBytes download) {
                for (size_t i = 0; i < count; ++i)
                    config::writeOwn(app, {firstTarget.array, static_cast<u16>(firstTarget.index + i)},
                                     load<float>(download, *first.download + i * sizeof(float)));
            }};
}

/// A contact's record and the extension of it. A download stores them in the run without a register; `kept` are the
/// options that it leaves as they are, and `shown` what turns the run's record into that of the host and back.
template <class App>
ConfigField<App> contactField(FieldAt record, FieldAt extension, Place<ContactSettings> source,
                              Flags<ContactOption> kept = {}, ContactRecord (*shown)(ContactRecord) = nullptr)
{
    const auto asShown = [shown](ContactRecord contact) { return shown ? shown(contact) : contact; };
    return {record, sizeof(ContactRecord),
            [record, extension, source, asShown](App& app, Bytes to) {
                const ContactSettings contact = config::at(source, app);
                config::showAt(to, record.upload, asShown(contactRecord(contact)));
                config::showAt(to, extension.upload, contactExtension(contact));
            },
            [record, extension, source, kept, asShown](App& app, ConstBytes from) {
                ContactSettings contact = config::at(source, app);
                const ContactRecord sent = asShown(load<ContactRecord>(from, *record.download));
                Flags<ContactOption> options =
                    contactOptionsFrom(sent, load<ContactRecordExtension>(from, *extension.download), contact.options);
                options.clear(kept);
                contact.options = options | (contact.options & kept);
                if (sent.volumeSetPoint >= 0 && std::isfinite(sent.volumeSetPoint))
                    contact.volumeSetPoint = sent.volumeSetPoint;
                config::put(source, app, contact);
            }};
}

/// One bit of an options register, shown as a byte of 0 or 1.
template <class Bit>
struct BitField {
    FieldAt at;
    Bit bit;
};
template <class Bit>
BitField<Bit> bit(FieldAt at, Bit bit)
{
    return {at, bit};
}

/// The bits of one options register. A download keeps the bits that it does not name, and writes the register once.
template <class App, class Bit>
ConfigField<App> flags(OwnRegister target, Place<Flags<Bit>> source, std::vector<BitField<Bit>> bits)
{
    ConfigField<App> row{{}, 1, [source, bits](App& app, Bytes record) {
                             for (const BitField<Bit>& b : bits)
                                 config::showAt(record, b.at.upload, u8{config::at(source, app).has(b.bit)});
                         }};
    if (std::any_of(bits.begin(), bits.end(), [](const BitField<Bit>& b) { return b.at.download.has_value(); }))
        row.apply = [target, source, bits](App& app, ConstBytes download) {
            Flags<Bit> word = config::at(source, app);
            for (const BitField<Bit>& b : bits)
                if (b.at.download)
                    word.set(b.bit, load<u8>(download, *b.at.download) != 0);
            config::writeOwn(app, target, word);
        };
    return row;
}

/// The rows of one record, in the order in which a download applies them.
template <class App>
class ConfigFields {
public:
    ConfigFields(std::initializer_list<ConfigField<App>> rows) : rows_(rows) {}

    /// Fills the fields of `record` from the run. The record must be as large as its layout.
    void show(const App& app, Bytes record) const
    {
        for (const ConfigField<App>& row : rows_)
            row.show(const_cast<App&>(app), record);
    }
    /// Writes the fields of `download`, which must be as large as its layout, to the run.
    void apply(App& app, ConstBytes download) const
    {
        for (const ConfigField<App>& row : rows_)
            if (row.apply)
                row.apply(app, download);
    }

private:
    std::vector<ConfigField<App>> rows_;
};

/// The rows of a section that another table declares, for one of the classes on that table's.
template <class App, class Base>
ConfigField<App> section(ConfigFields<Base> fields)
{
    auto rows = std::make_shared<const ConfigFields<Base>>(std::move(fields));
    return {{},
            0,
            [rows](App& app, Bytes record) { rows->show(app, record); },
            [rows](App& app, ConstBytes download) { rows->apply(app, download); }};
}

} // namespace qd
