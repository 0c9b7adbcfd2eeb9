/*
 * Loads, saves and installs the gas factor settings of one meter run, together with the table
 * files they come from. A table is a pair of files: the first holds names and options and refers
 * to the second, which holds the component columns and units. Construction reads the saved
 * configuration or sets defaults, restores shared tables from the cold copy, installs the default
 * pair if it is in use, and then loads the table over the settings. File images are read as raw
 * bytes, so their size tells which of the later fields are present.
 */
#include "framework/CfgHeaders.h"
#include "gasprops/gasfactors/GasFactors.h"
#include "gasprops/gasfactors/OwnerUnits.h"
#include "gasprops/gasfactors/TableFiles.h"
#include "platform/LetterCase.h"
#include "qdCommon/Files.h"

#include <algorithm>

namespace qd {
namespace {

constexpr std::string_view configName = "GasFactor.cfg";
constexpr std::string_view sharedTableFolder = "\\GasFactors";
constexpr std::string_view ownTableFolder = "GasFactors";

/// Base and saturation conditions of 14.73 psia and 60 deg F, in the meter run's own units.
void setDefaults(GasFactorSettings& settings, GasFactorsOwner& owner)
{
    using namespace gasunits;
    settings.tableName = defaultTableName;
    settings.airCompressibility = defaultAirCompressibility;
    settings.airMolarMass = defaultAirMolarMass;
    // The conversion needs the owner's units, so `LoadOwnerUnits` must have run.
    settings.baseTemperature = settings.saturationTemperature = convert(owner, 60.0f, degF, Temperature);
    settings.basePressure = settings.saturationPressure = convert(owner, 14.73f, psia, Pressure);
    settings.saturationPercent = 100;
    settings.unitCodesValid = 1;
    settings.units = gasunits::customaryCodes;
}

// Texts read as raw file bytes need not end within their field; assigning each its own view puts
// that right. Needed after every load into the settings.
void terminateTexts(GasFactorSettings& settings)
{
    const auto terminate = [](GasFactorText& text) { text = text.view(); };
    std::ranges::for_each(settings.names, terminate);
    for (GasFactorText* text : {&settings.componentFileName, &settings.tableName, &settings.labels.heatingValueVolume,
                                &settings.labels.heatingValueMass, &settings.labels.liquidYield})
        terminate(*text);
}

template <class Content>
std::string fileNameFor(std::string_view name)
{
    return std::string(name).append(Content::extension);
}

/// The bytes read, or 0 when there is no such file or it is not acceptable.
template <class Content>
size_t readTableFile(const CGasFactors& factors, std::string_view name, Content& content)
{
    if (!isPlainName(name))
        return 0;
    // A file may be shorter than `Content` as long as it has the least size. Fields beyond its end
    // keep what the caller put there, so callers pass a zeroed object and use the returned size to
    // see what was read.
    const size_t size = fileReadFrom(factors.GetTablePath(fileNameFor<Content>(name)), writableBytesOf(content));
    return size >= Content::leastSize && content.header.isValid() ? size : 0;
}

/// A table's references into the analysis and gas-factor arrays mean those of whichever meter run loads it.
void retarget(GasFactorHostData& data, u8 slot)
{
    constexpr u8 ownArrays[]{78, 90, 97};
    for (auto& block : data.references)
        for (RegAddr& reference : block)
            if (std::ranges::count(ownArrays, reference.array) != 0)
                reference.app = slot;
}

// Counting and naming both use this list, so that they skip the same entries.
std::vector<FileInfo> tableFiles(const CGasFactors& factors, std::string_view pattern)
{
    auto files = findFiles(factors.GetTablePath(pattern));
    std::erase_if(files, [](const FileInfo& file) { return file.isDirectory() || file.name.starts_with('.'); });
    return files;
}

} // namespace

// The order matters. Units come before defaults, which are converted to them, and the shared
// folder is restored before anything asks for a table path, because its existence decides where
// tables are looked for. If the table cannot be loaded, the settings stay as configured or
// defaulted.
CGasFactors::CGasFactors(GasFactorsOwner& owner) : owner_(owner)
{
    settings_.codes.fill(GasComponentCode::Unused);
    owner_.LoadOwnerUnits();
    const bool configured = LoadConfig();
    if (!configured)
        setDefaults(settings_, owner_);
    RememberOwnerUnits();
    results_.pressureUsed = settings_.basePressure;
    results_.temperatureUsed = settings_.baseTemperature;

    if (dirExists(coldPath(sharedTableFolder), PathKind::Absolute)) {
        dirCreateTree(sharedTableFolder);
        restoreFromCold(sharedTableFolder, Subdirectories::Include);
    }
    if (equalsIgnoreCase(settings_.tableName, defaultTableName))
        InstallDefaultTable();

    // `LoadTables` overwrites the method with the table's. A configured run gets its own choice
    // back, while a new one keeps the table's.
    const GasFactorMethod savedMethod = settings_.method;
    LoadTables(settings_.tableName);
    if (configured)
        settings_.method = savedMethod;
    else
        SaveConfig(); // with what the table set, or the next start would put the default method back over it
}

// False when there is no file, when it belongs to another application type, or when its version is
// newer than the running one; the settings are untouched in these cases. Any non-zero read is
// accepted, so a shorter block leaves the remaining fields as they were.
bool CGasFactors::LoadConfig()
{
    const auto identity = owner_.OwnerIdentity();
    File file = fileOpenIn(identity.folder, configName);
    CfgHeader3 header{};
    if (!file.readValue(header) || header.type != AppType{identity.appType} || header.version > identity.version)
        return false;
    const bool loaded = file.read(writableBytesOf(settings_)) != 0;
    terminateTexts(settings_);
    return loaded;
}

// The settings are stored as they lie in memory behind the header that `LoadConfig` checks, so the
// layout of `GasFactorSettings` is the file format.
void CGasFactors::SaveConfig()
{
    const auto identity = owner_.OwnerIdentity();
    File file = fileCreateIn(identity.folder, configName);
    file.writeValue(CfgHeader3{AppType{identity.appType}, identity.version});
    file.writeValue(settings_);
    file.close();
}

/// Relative to the data root, so that it names the folder's cold copy too.
std::string CGasFactors::TableFolder() const
{
    // The shared folder wins over the run's own table folder, and that over the run's folder
    // itself. This is decided anew on each call, so creating a folder redirects later reads and
    // writes.
    if (dirExists(sharedTableFolder))
        return std::string(sharedTableFolder);
    const std::string folder = dataPath(owner_.OwnerIdentity().folder).substr(dataRoot.size());
    const std::string own = joinPath(folder, ownTableFolder);
    return dirExists(own) ? own : folder;
}

std::string CGasFactors::GetTablePath(std::string_view fileName) const
{
    return joinPath(TableFolder(), fileName);
}

void CGasFactors::InstallDefaultTable() const
{
    // Each file is written only if it is missing, so an edited one survives and half a pair is
    // completed.
    const auto install = [this]<class Content>(Content (*make)()) {
        if (const std::string path = GetTablePath(fileNameFor<Content>(defaultTableName)); !fileExists(path))
            fileReplace(path, bytesOf(make()));
    };
    install(defaultComponentFile);
    install(defaultTableFile);
}

bool CGasFactors::LoadTables(std::string_view name)
{
    // Both files are read into locals before any setting changes, so a failure of either leaves
    // the loaded table whole.
    GasFactorTableFile table{};
    GasFactorComponentFile components{};
    const size_t tableSize = readTableFile(*this, name, table);
    const size_t componentsSize = tableSize != 0 ? readTableFile(*this, table.componentFileName, components) : 0;
    if (componentsSize == 0)
        return false;

    settings_.componentFileName = table.componentFileName;
    settings_.names = table.names;
    // Must be set before `AdoptComponents`, which arranges the columns by these codes.
    settings_.codes = components.codes;
    settings_.method = table.method;
    settings_.basis = table.basis;
    settings_.selectedHeatingValue = table.selectedHeatingValue;
    settings_.tableOptionA = table.tableOptionA;
    settings_.tableOptionB = table.tableOptionB;
    // A shorter file has no flag of its own, so it is derived from the basis.
    settings_.tableFlag =
        tableSize == sizeof table ? table.tableFlag : table.basis == HeatingValueBasis::AlternateVolume;
    settings_.hostData = table.hostData;
    retarget(settings_.hostData, owner_.OwnerIdentity().slot);

    AdoptComponents(components, componentsSize);
    // `AdoptComponents` sets both marks to 1, so these two lines have to follow it.
    settings_.componentsLoadedMark = 0;
    settings_.tableMark = table.tableMark;
    return true;
}

// Replaces the columns but keeps the present component codes and their order; `LoadTables`
// replaces both.
bool CGasFactors::LoadComponentFile(std::string_view name)
{
    GasFactorComponentFile file{};
    const size_t size = readTableFile(*this, name, file);
    if (size != 0)
        AdoptComponents(file, size);
    return size != 0;
}

void CGasFactors::AdoptComponents(const GasFactorComponentFile& file, size_t fileSize)
{
    settings_.columns = {};
    for (size_t slot = 0; slot < gasFactorSlotCount; ++slot) {
        // Water's factors are kept apart, whether or not the gas has a slot for water.
        if (file.codes[slot] == GasComponentCode::H2O)
            water_ = {file.columns.relativeDensity[slot], file.columns.summationFactor[slot]};
        // The file may order its components differently. If slot 0 has a code that the file keeps
        // in slot 3, column entry 0 comes from entry 3. A code that the file lacks leaves zeros.
        const auto entry = slotOf(file.codes, settings_.codes[slot]);
        if (!entry)
            continue;
        for (const auto column :
             {&ComponentColumns::relativeDensity, &ComponentColumns::liquidYield, &ComponentColumns::summationFactor,
              &ComponentColumns::primaryHeatingValue, &ComponentColumns::secondaryHeatingValue})
            (settings_.columns.*column)[slot] = (file.columns.*column)[*entry];
    }
    settings_.referencePressure = file.referencePressure;
    settings_.referenceTemperature = file.referenceTemperature;
    settings_.labels = file.labels;
    settings_.storedPressureUnit = file.storedPressureUnit;
    settings_.storedTemperatureUnit = file.storedTemperatureUnit;
    settings_.airMolarMass = file.airMolarMass;
    settings_.airCompressibility = file.airCompressibility;
    settings_.componentFileMark = file.componentFileMark;
    terminateTexts(settings_);

    SelectHeatingValueUnit();
    // Files long enough to carry unit codes override the stored units set above. Only a full-size
    // file also has the unit of the liquid yield column. For older, shorter files the codes
    // already in the settings remain.
    if (fileSize >= GasFactorComponentFile::leastSizeWithUnits) {
        settings_.units = file.units;
        settings_.storedPressureUnit = file.units.pressure;
        settings_.storedTemperatureUnit = file.units.temperature;
        if (fileSize == sizeof file)
            settings_.units.liquidYield = file.liquidYieldColumnUnit;
        ApplyUnitCodes();
    } else {
        PushUnitCodes();
    }
    settings_.componentsLoadedMark = settings_.tableMark = 1;
    settings_.unitsChangedMark = 0;
}

u8 CGasFactors::CountTableFiles(std::string_view pattern) const
{
    return static_cast<u8>(tableFiles(*this, pattern).size());
}

// The folder is listed again on each call, so an index fits a count only for the same pattern and
// an unchanged folder. An index past the end gives an empty name.
std::string CGasFactors::GetTableFileName(std::string_view pattern, u16 index) const
{
    const auto files = tableFiles(*this, pattern);
    if (index >= files.size())
        return {};
    const std::string& name = files[index].name;
    // Cuts at the first dot, so "North.A.x" gives "North", and leaves room for the terminator of a
    // `GasFactorText`.
    return name.substr(0, std::min(name.find('.'), sizeof(GasFactorText) - 1));
}

void CGasFactors::CopyTableFiles() const
{
    if (const std::string folder = TableFolder(); dirExists(folder)) {
        // The folder is relative to the data root, as the cold copy needs. The constructor
        // restores only the shared folder.
        saveToCold(folder, fileNameFor<GasFactorTableFile>("*"));
        saveToCold(folder, fileNameFor<GasFactorComponentFile>("*"));
    }
}

} // namespace qd
