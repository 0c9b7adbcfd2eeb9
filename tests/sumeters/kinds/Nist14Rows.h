#pragma once

#include "sumeters/kinds/KindTable.h"
#include "sumeters/nist14/Nist14Fixture.h"
#include "sumeters/nist14/Nist14Registers.h"

namespace qd::test::kinds {

/// The NIST14 gas and liquid runs have one layout, which their formats tell apart.
inline Words nist14DescriptorWords()
{
    return {{81, 262}, {83, 491}, {131, 173}};
}

struct Nist14Gas : Nist14Run {
    static constexpr const char* name = "Nist14Gas";

    static std::vector<Reading> defaults()
    {
        return {{calcMethod, 16},
                {Nist14Register::column, 2},
                {orificeExpansion, asFloat(9.25f)},
                {pipeExpansion, asFloat(6.2f)},
                {fpvMethod, 15},
                {calcPeriod, 5},
                {offeredFpvMethods, 0x8000}};
    }

    void prepareToLog() { set(Nist14Register::propertyOptions, 2); }
    static std::vector<Logged> logged()
    {
        return {{Nist14Register::propertyOptions, 1, {664, 665}}, {Nist14Register::column, 1, {663}}};
    }
    static std::vector<Write> unlogged() { return {}; }
    static std::vector<Write> refused() { return {}; }

    void prepareDescriptor() {}
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords() { return nist14DescriptorWords(); }
};

struct Nist14LiquidRun : Nist14Liquid {
    static constexpr const char* name = "Nist14Liquid";

    void prepareDescriptor() {}
    static constexpr size_t descriptorSize = 509;
    static Words descriptorWords() { return nist14DescriptorWords(); }
};

} // namespace qd::test::kinds
