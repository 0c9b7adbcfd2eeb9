#pragma once

#include "platform/Clock.h"

#include <span>
#include <string>
#include <string_view>

/// \file
/// Coded values in words, and dates, times and other packed values as text, for the web's logs and exports.
/// Every text is at most 64 characters. Pure functions: no registers, no state, any thread.

namespace qd::webtext {

/// A constant list of texts and how a value picks one.
class Enumeration {
public:
    enum class Lookup : u8 {
        List,     ///< value n picks text n; any other value (a negative one is a large unsigned one) none
        Pair,     ///< 0 the first text, any other value the second
        BytePair, ///< as Pair, on the low 8 bits alone
        Keyed,    ///< the text whose key equals the value; none for any other
    };

    constexpr Enumeration(Lookup lookup, std::span<const std::string_view> texts, std::span<const u32> keys = {})
        : lookup_(lookup), texts_(texts), keys_(keys)
    {
    }

    /// Empty when the value has no text.
    constexpr std::string_view operator()(u32 value) const
    {
        switch (lookup_) {
        case Lookup::List: return value < texts_.size() ? texts_[value] : std::string_view();
        case Lookup::BytePair: return texts_[(value & 0xFF) == 0 ? 0 : 1];
        case Lookup::Pair: return texts_[value == 0 ? 0 : 1];
        case Lookup::Keyed:
            for (size_t i = 0; i < keys_.size(); ++i)
                if (keys_[i] == value)
                    return texts_[i];
            return {};
        }
        return {};
    }

private:
    Lookup lookup_;
    std::span<const std::string_view> texts_;
    std::span<const u32> keys_;
};

// Dates and times of local seconds, month first, with a four-digit year.

/// "MM/DD/YYYY hh:mm:ss"
std::string formatDateTime(LocalSeconds time);
/// "MM/DD/YYYY"
std::string formatDate(LocalSeconds time);
/// "hh:mm:ss"
std::string formatTime(LocalSeconds time);

/// Year in bits 16-31, month in 8-15, day in 0-7: "YYYY-MM-DD", wider numbers in full.
std::string formatPackedDate(u32 value);
/// A meter run's analysis stream as it is packed: the stream in bits 0-7, its analyser in 8-15 and the stream's
/// word in 16-31, which is named only when it is not 0: "Stream 1 on analyser 2", "Stream 1 on analyser 2 word 5";
/// stream 0 is none: "No stream".
std::string formatStreamIdentifier(u32 value);
/// Bits 0-7, 8-15 and 16-31, in that order: "a.b.c".
std::string formatVersion(u32 value);
/// Elapsed seconds as "YY/MM/DD": years, months and days, counted in mean months of 30.436875 days.
std::string formatElapsedYmd(u32 seconds);
/// The bits of a single-precision float, "%f".
std::string formatFloat(u32 bits);
/// The four bytes, lowest first, up to the first zero byte.
std::string formatFourChars(u32 value);

// Settings of meter runs.

extern const Enumeration yesNoText; ///< byte pair
extern const Enumeration onOffText; ///< byte pair
extern const Enumeration materialText;
extern const Enumeration fluidTypeText;
extern const Enumeration unitSystemText;
extern const Enumeration compressibilityMethodText;
extern const Enumeration tapLocationText;
extern const Enumeration tapTypeText;
extern const Enumeration calcTypeText;
extern const Enumeration periodText; ///< keyed by a period in seconds
extern const Enumeration coneTypeText;
extern const Enumeration baseLineDText;
extern const Enumeration tableAvgFixedText;
extern const Enumeration aga3TexasText;
extern const Enumeration feedbackText;
extern const Enumeration vaporLiquidText;
extern const Enumeration nistFixedText;
extern const Enumeration lastGoodFixedText;
extern const Enumeration fieldFactoryText;
extern const Enumeration baseLineText;
extern const Enumeration waterGasText;
extern const Enumeration gravityInputText;
extern const Enumeration pulseScaleText;

// Settings of control apps: pulse accumulator, shutdown, pad controller and plunger lift.

extern const Enumeration noResetText;
extern const Enumeration noYesText;
extern const Enumeration disabledEnabledText;
extern const Enumeration priorityRoundRobinText;
extern const Enumeration alarmLevelText;
extern const Enumeration resetLevelText;
extern const Enumeration shutdownLevelText;
extern const Enumeration alarmSidesText;
extern const Enumeration holdoffText;
extern const Enumeration noFlowContactText;
extern const Enumeration pulseVolumeText;
extern const Enumeration disabledManualEnabledText;
extern const Enumeration cycleBasisText;
extern const Enumeration afterflowText;
extern const Enumeration liftModeText;
extern const Enumeration forceOpenText;
extern const Enumeration forceCloseText;
extern const Enumeration forceReleaseText;
extern const Enumeration openLevelText;
extern const Enumeration forceCaptureText;
extern const Enumeration outputModeText;
extern const Enumeration autoModeText; ///< keyed
extern const Enumeration outputModeDisableText;
extern const Enumeration continueForceOpenText;
extern const Enumeration holdLevelText;
extern const Enumeration closeLevelText;
extern const Enumeration releaseModeText;
extern const Enumeration streamSideText;
extern const Enumeration valveActionText;
extern const Enumeration cycleCountText;
extern const Enumeration disabledFixedAutoText;
extern const Enumeration holdModeText;
extern const Enumeration pressureSourceText;
extern const Enumeration triggerEdgeText;
extern const Enumeration runClearText;
extern const Enumeration masterSubText;
extern const Enumeration inactiveResetText;
extern const Enumeration inactiveShutdownText;
extern const Enumeration holdMeasureText;
extern const Enumeration shutdownOutputText;

} // namespace qd::webtext
