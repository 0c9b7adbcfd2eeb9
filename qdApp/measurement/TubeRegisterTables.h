/*
 * Declares the functions that build the register arrays of a run, each called once when the run's
 * map is put together. The private ones supply groups of rows, single rows and actions for those
 * arrays.
 */
#pragma once

#include "measurement/TubeRegisterRows.h"

namespace qd {

/// The register arrays of `CtubeApp` itself.
struct TubeRegisterTables : TubeRegisterRows {
    static RegisterArray bytes();
    static RegisterArray words();
    static RegisterArray longs();
    static RegisterArray floats();
    static RegisterArray references();
    static RegisterArray texts();
    // This function and the two after it share one signature, which the map's construction needs
    // to go through them in a loop.
    static std::vector<RegisterArray> gasFactors();
    static std::vector<RegisterArray> records();
    static std::vector<RegisterArray> recordFields();

private:
    static std::vector<RegisterRow> methodBytes();
    static std::vector<RegisterRow> contactBytes();
    static std::vector<RegisterRow> analysisFloats();
    static std::vector<RegisterRow> totalFloats();
    static RegisterRow option(u32 index, std::string name, TubeOption bit, TubeEvent event);
    static RegisterRow capacity(u32 index, std::string name, TubeFile log, TubeEvent event);
    static RegisterArray wholeRecords(u32 number, std::string name, TubeFile log, bool byAge);
    /// The size of a record of that log, which its file sets.
    static auto recordSize(TubeFile log)
    {
        // Asks the log at each call, so the size follows the file instead of being fixed when the
        // table is built.
        return [log](CtubeApp& run) { return static_cast<u32>(run.Ring(log).recordSize()); };
    }
    static std::optional<float> flowRate(CtubeApp& run);
    static void startDpCheck(CtubeApp& run);
};

} // namespace qd
