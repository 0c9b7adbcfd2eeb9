/*
 * Turns requests to open or close the main valve, the blow valve and the catcher into output
 * levels, and writes these to the wired registers. Valves() gathers references to the scattered
 * fields, so driving a Valve changes the app's own records. WriteValveOutputs() first lets
 * DriveValveRequests() use up the requests and advance the pulses, then writes the levels. A main
 * valve run by a valve app gets commands through SendModuleCommand() instead. The app's lock is
 * given up around each register access, so what is needed there is copied beforehand.
 */
#include "control/plunger/PlungerApp.h"
#include "framework/Registers.h"

#include <utility>

namespace qd {

using namespace plunger;

/// The parts of one valve, which lie scattered over the records.
struct CplungerApp::Valve {
    // These are references, so a copied Direction, as in the loops over {open, close}, still
    // changes the app's fields.
    struct Direction {
        u8& request;
        u8& output;
        u32& pulse;
    };

    ValveType type;
    u8& isOpen;
    Direction open, close;
    ValveOutputs wiring;
    bool hasOwnOutputs = true;

    /// Of two requests in one pass, that to close wins.
    void drive(u32 pulseSeconds) const
    {
        // Running pulses advance before new ones start, or a new pulse would lose a pass. With a
        // limit of 2, a pulse is 1 in the pass that starts it, 2 in the next, and in the third 3 >
        // 2 ends it: the output was on for two passes. A limit of 0 still gives one pass.
        for (const Direction& direction : {open, close})
            if (direction.pulse != 0 && ++direction.pulse > pulseSeconds)
                direction.pulse = direction.output = 0;
        if (start(open, close))
            isOpen = 1;
        // Coming second, this clears the open output that a request in the same pass has just set.
        // The opening pulse may count on, but all it can do at its end is clear that output again.
        if (start(close, open))
            isOpen = 0;
    }

    // Returns whether there was a request. One output is cleared as the other is set, so the two
    // are not left on together.
    bool start(const Direction& wanted, const Direction& other) const
    {
        if (!std::exchange(wanted.request, 0))
            return false;
        wanted.output = 1;
        other.output = 0;
        // For the other types the count stays 0, so the level stands until the opposite request.
        if (type == ValveType::PulseTwoOutputs)
            wanted.pulse = 1;
        return true;
    }
};

// For the catcher, open means release and close means catch. The type and the wiring are copies,
// taken anew at each call.
std::array<CplungerApp::Valve, 3> CplungerApp::Valves()
{
    Switches& o = option_;
    // clang-format off
    return {{
        {o.mainType, o.mainOpen,
         {openRequest_, o.mainOpenOutput, mainPulses_.open},
         {closeRequest_, o.mainCloseOutput, mainPulses_.close}, wiring_.main, !o.usesValveApp},
        {o.blowType, o.blowOpen,
         {o.blowOpenRequest, o.blowOpenOutput, blowPulses_.open},
         {o.blowCloseRequest, o.blowCloseOutput, blowPulses_.close}, wiring_.blow},
        {o.catcherType, o.catcherReleased,
         {o.releaseRequest, o.releaseOutput, catcherPulses_.open},
         {o.catchRequest, o.catchOutput, catcherPulses_.close}, wiring_.catcher},
    }};
    // clang-format on
}

/// The settings are saved right after a valve was moved, with its pulse still on. That pulse must end, too.
void CplungerApp::ResumePulses()
{
    // A stored level of 1 gives a count of 1, as start() does, so the pulse runs its full length
    // once more. A count of 0 stands still.
    for (const Valve& valve : Valves())
        for (const Valve::Direction& direction : {valve.open, valve.close})
            direction.pulse = valve.type == ValveType::PulseTwoOutputs && direction.output;
}

void CplungerApp::DriveValveRequests()
{
    // Requests made while the mode is off are dropped, so that none moves a valve when the mode
    // changes later.
    if (option_.mode == Mode::Off) {
        for (const Valve& valve : Valves())
            valve.open.request = valve.close.request = 0;
        return;
    }
    if (option_.usesValveApp) {
        // The request is cleared before the command gives up the lock, so one that arrives
        // meanwhile is kept for the next pass. If both are set, the close command goes out last.
        if (std::exchange(openRequest_, 0))
            SendModuleCommand(count_.openMethod);
        if (std::exchange(closeRequest_, 0))
            SendModuleCommand(ValveCommand::RampClose);
        // The valve counts as open until its register reports it fully closed: 0 reads as open,
        // anything else as closed. The result is stored once the lock is held again.
        option_.mainOpen = [this, fullyClosed = wiring_.fullyClosed] {
            const AppUnlock unlock(*this);
            return regU8(fullyClosed) == 0;
        }();
    }
    for (const Valve& valve : Valves()) {
        if (!valve.hasOwnOutputs)
            continue;
        // The outputs are written from the stored levels after a restart.
        if (valve.open.request || valve.close.request)
            MarkSettingsDirty();
        // This clears the requests, so the check above has to come first.
        valve.drive(count_.pulseSeconds);
    }
}

void CplungerApp::WriteValveOutputs()
{
    DriveValveRequests();
    if (option_.mode == Mode::Off)
        return;
    // A null address is an output that is not wired. Both arguments are passed by value, since the
    // lock is released for the write.
    const auto write = [this](RegAddr target, u8 level) {
        if (isNullRegAddr(target))
            return;
        const AppUnlock unlock(*this);
        writeRegU8(target, level);
    };
    for (const Valve& valve : Valves()) {
        // The comparison relies on the order of ValveType: NoOutputs and whatever follows it get
        // no writes.
        if (!valve.hasOwnOutputs || valve.type >= ValveType::NoOutputs)
            continue;
        write(valve.wiring.open, valve.open.output);
        // With one latched output the open level says it all: 1 is open, and a close request sets
        // it to 0.
        if (valve.type != ValveType::LatchOneOutput)
            write(valve.wiring.close, valve.close.output);
    }
}

void CplungerApp::SendModuleCommand(ValveCommand command)
{
    if (!option_.usesValveApp)
        return;
    // The address is copied while the lock is held, and the reply is stored only after the lock is
    // back. Registers 3 and 4 of array 2 show the two words.
    const ValveWords words = [&, valveApp = wiring_.valveApp] {
        const AppUnlock unlock(*this);
        return valveApp.send(command);
    }();
    count_.valveMode = words.mode;
    count_.valveFeatures = words.features;
}

} // namespace qd
