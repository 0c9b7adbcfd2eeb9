/*
 * Turns a command code into the one register write that a given drive type needs. Some types take
 * a fixed value for each code, while types 1, 2 and 7 get their reported control word back with a
 * few bits changed. The result only describes the write and how the command is to be tracked;
 * nothing is sent here.
 */
#include "devices/pump/PumpCommands.h"

#include "devices/pump/PumpSettings.h"

namespace qd::pump {
namespace {

constexpr u16 commandRegister = 303; ///< drive types 0, 5 and 8: the command byte
constexpr u16 typeThreeCommand = 307;
constexpr u16 typeSixReset = 354;
constexpr u16 typeSixOutputs = 301; ///< the first of its four run outputs
constexpr u16 controlWordIndex = 312;
constexpr u16 runBits = 0x03;

// An unlisted code such as 0 yields no value; driveCommand then returns no write but still sets
// both flags.
std::optional<s64> commandByte(u8 k)
{
    switch (k) {
    case 1: return 68;
    case 2: return 85;
    case 3: return 102;
    case 4: return 119;
    case 5:
    case 7:
    case 8: return 170;
    case 6: return 221;
    default: return std::nullopt;
    }
}

std::optional<s64> typeThreeValue(u8 k)
{
    switch (k) {
    case 4: return 1;
    case 5:
    case 7: return 3;
    case 6: return 2;
    case 8: return 1;
    default: return std::nullopt;
    }
}

u16 withRunBits(u16 word, u16 bits)
{
    // Both run bits are cleared before the new ones go in: 0x06 with bits 1 becomes 0x05, where a
    // plain OR would give 0x07.
    return static_cast<u16>((word & ~runBits) | bits);
}

} // namespace

DriveCommand driveCommand(u8 driveType, u8 k, u8 typeSixOutput, u16 controlWord)
{
    DriveCommand result;
    switch (driveType) {
    case DriveType::type0:
    case DriveType::type5:
    case DriveType::type8:
        result = {std::nullopt, true, true};
        if (const auto value = commandByte(k))
            result.write = CommandWrite{100, commandRegister, *value};
        return result;
    case DriveType::type3:
        result = {std::nullopt, true, true};
        if (const auto value = typeThreeValue(k))
            result.write = CommandWrite{100, typeThreeCommand, *value};
        return result;
    case DriveType::type6: {
        result = {std::nullopt, true, true};
        // Selector 2 gives index 303; 4 or more falls back to the first output, which keeps the
        // index within 301 to 304.
        const u16 output = static_cast<u16>(typeSixOutputs + (typeSixOutput < 4 ? typeSixOutput : 0));
        if (k == Command::resetFault)
            result.write = CommandWrite{100, typeSixReset, 1};
        else if (k == 5 || k == Command::start || k == Command::startVariant)
            result.write = CommandWrite{100, output, 1};
        else if (k == Command::stop)
            result.write = CommandWrite{100, output, 0};
        return result;
    }
    case DriveType::type7:
    case DriveType::type1:
    case DriveType::type2: {
        const bool seven = driveType == DriveType::type7;
        // Starting from the reported word sends its other bits back unchanged. A code that matches
        // no branch still writes the word, as it was.
        u16 word = controlWord;
        if (k == Command::resetFault)
            word &= static_cast<u16>(~(seven ? 0x08 : 0x20));
        else if (k == Command::stop)
            word = withRunBits(word, 0);
        else if (k == Command::start || (seven && k == 5))
            word = withRunBits(word, seven ? 3 : 1);
        else if (k == Command::startVariant)
            word = withRunBits(word, 2);
        result.write = CommandWrite{101, controlWordIndex, word};
        return result;
    }
    default: return result;
    }
}

} // namespace qd::pump
