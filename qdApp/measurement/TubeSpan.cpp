#include "measurement/TubeApp.h"

#include "measurement/HostRecordParts.h"

/// \file
/// Inputs beyond the span for which their transmitter was calibrated. A reading there is still used, but what it
/// says is an extrapolation, so the input is marked over range, its run's high alarm is raised and the run's event
/// log shows when the input went beyond its span and when it came back.

namespace qd {

void CtubeApp::MarkOverRange(TubeInput input, RegAddr source, StatusFloat reading, Flags<InputStatus>& status,
                             bool wasOver)
{
    const InputRange span = isNullRegAddr(source) ? InputRange{} : inputRangeOf(source);
    const bool hasSpan = span.high > span.low;
    // A reading that cannot be used tells nothing of the span: the mark stays as it was.
    const bool over = hasSpan && (reading.isGood() ? reading.value > span.high : wasOver);
    status.set(InputStatus::OverRange, over);
    if (over == wasOver)
        return;
    const TubeEvent code = input == TubeInput::Primary ? TubeEvent::DpOverRange : TubeEvent::PressureOverRange;
    LogRegisterChange(code, ConvertReading(input, span.high), ConvertReading(input, reading.value));
}

} // namespace qd
