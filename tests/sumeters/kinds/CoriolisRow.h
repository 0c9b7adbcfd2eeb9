/*
 * Fits the Coriolis fixture to the shared descriptor test; offsets 81 and 83 carry its live and
 * configuration record lengths, 415 and 465.
 */
#pragma once

#include "sumeters/coriolis/SuCoriolisFixture.h"
#include "sumeters/kinds/KindTable.h"

namespace qd::test::kinds {

struct Coriolis : SuCoriolis {
    static constexpr const char* name = "Coriolis";

    void prepareDescriptor() {}
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords() { return {{81, 415}, {83, 465}, {129, 221}, {131, 193}, {135, 40}, {137, 32}}; }
};

} // namespace qd::test::kinds
