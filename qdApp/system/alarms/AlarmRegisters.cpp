/*
 * Builds the table that maps register addresses to the alarm app's definitions, settings, state
 * and reports. A row is put together from a place in the app, or from functions that read and
 * write, plus steps that run after a write. A write to a definition's settings marks the
 * definitions as changed and asks for a save, while the app's own settings are saved through
 * saves(). CramsApp::Registers joins the arrays into one map that is shared by all instances.
 */
#include "system/alarms/AlarmRegisters.h"
#include "framework/RegisterTable.h"
#include "framework/TextRegisters.h"
#include "platform/Board.h"
#include "qdCommon/Time.h"
#include "system/alarms/AlarmApp.h"

#include <utility>

namespace qd {

// Has only static members and holds no state. The functions in the rows get the app as an
// argument, so they must not capture one.
struct AlarmRegisterTables {
    using App = CramsApp;
    using Definition = AlarmDefinition;

    // In seconds; startupDelayHasPassed puts it in place of a stored 0.
    static constexpr u32 defaultStartupDelay = 120;
    // 27 + 255 * 97 = 24762 bytes, the fixed size of array 104.
    static constexpr u32 pendingListSize = sizeof(PendingAlarmsHead) + maxAlarmDefinitions * sizeof(AlarmReportRecord);

    // The definitions, an array for each field.

    static void definitionChanged(App& app)
    {
        // Set before the save is asked for, so that a change which is not saved at once stays
        // known. onEnabledWritten relies on this flag before it loads the file.
        app.definitionsChanged_ = true;
        app.SaveUnlessScanning();
    }
    // Arms the counter as well, so a write to a delay field ends a count that is under way.
    static void convertDelay(App& app, u32 index) { app.definitions_[index].convertDelay(); }
    // Used after a change of priority: the alarm goes back to normal and must count its delay
    // again before it is in alarm with the new priority.
    static void resetDefinition(App& app, u32 index) { app.definitions_[index].reset(); }

    // A row that reads and writes the member in place. Members that are not part of what the user
    // sets up, such as the alarm state, use anyReg directly and so do not mark the definitions as
    // changed.
    template <class T>
    static RegisterRow field(std::string name, const Place<T>& where)
    {
        return anyReg(std::move(name), where).then(definitionChanged);
    }

    // Hosts see a RegAddr, but the definition stores three bytes, so these rows convert in both
    // directions instead of using a place.
    static RegisterRow address(std::string name, AlarmRegister AlarmHead::*member)
    {
        const auto read = [member](App& app, u32 index) {
            const Definition* const definition = app.FindDefinition(index);
            // An index without a definition gives no value, rather than an address of zeros that
            // could pass for a real one.
            return definition ? std::optional<RegAddr>(definition->head.*member) : std::nullopt;
        };
        const auto write = [member](App& app, u32 index, RegAddr value) {
            // An address whose index exceeds 255 is refused and the old one stays. Without the
            // check, index 300 would be cut to 44 and the alarm would watch another register.
            Definition* const definition = app.FindDefinition(index);
            if (!definition || !AlarmRegister::fits(value))
                return false;
            definition->head.*member = AlarmRegister::of(value);
            return true;
        };
        return anyReg(std::move(name)).reads(read).writes(write).then(definitionChanged);
    }

    // The same byte serves array 109 as a whole and arrays 137 to 141 bit by bit.
    static Place<Flags<AlarmFlag>> flags()
    {
        return place(&App::definitions_).each()[&Definition::head][&AlarmHead::flags];
    }

    // Replaces all the flags at once. A change from 0x03 to 0x02 takes Enabled away and resets the
    // alarm; a change from 0x03 to 0x01 leaves its count and state alone.
    static void writeFlags(App& app, u32 index, u8 value)
    {
        Definition& definition = app.definitions_[index];
        // The exchange keeps the old flags for the comparison below, which needs both values.
        const auto old = std::exchange(definition.head.flags, Flags<AlarmFlag>::fromWord(value));
        if (old.has(AlarmFlag::Enabled) && !definition.head.flags.has(AlarmFlag::Enabled))
            definition.reset();
    }

    /// Switching an option off, or the suspension on, ends the alarm.
    static RegisterRow flag(std::string name, AlarmFlag bit)
    {
        // Starts from anyReg and not from field, because field would mark the definitions as
        // changed for the suspension bit too. The handler calls definitionChanged itself for the
        // other bits.
        return anyReg(std::move(name), flags()).bits(bit).writes([bit](App& app, u32 index, bool on) {
            Definition& definition = app.definitions_[index];
            const bool isSuspension = bit == AlarmFlag::Suspended;
            // The first test asks for a real change, so writing 1 to a suspension that is already
            // on does not reset again. The second is true for an option that goes off and for a
            // suspension that goes on.
            if (on != definition.head.flags.has(bit) && on == isSuspension)
                definition.reset();
            definition.head.flags.set(bit, on);
            // Suspending one definition restarts the countdown, which the app holds once for all
            // its definitions, so the others that are suspended get the full period again. Ending
            // a suspension leaves the countdown running.
            if (!isSuspension)
                definitionChanged(app);
            else if (on)
                startSuspension(app);
        });
    }

    // The flags have 255 places whatever the number of definitions, so the lookup keeps places
    // without a definition from being read.
    static std::optional<u8> isNew(App& app, u32 index)
    {
        return app.FindDefinition(index) ? std::optional(app.state_.isNew[index]) : std::nullopt;
    }

    // For rows whose register index is the definition's number; the value written does not matter.
    static bool exists(App& app, u32 index, u8) { return app.FindDefinition(index) != nullptr; }
    // For rows where the value written is itself the definition's number, as for inserting and
    // deleting.
    static bool holdsDefinition(App& app, u8 index) { return app.FindDefinition(index) != nullptr; }

    // A value other than 0 is accepted but changes nothing, so an alarm cannot be made new from
    // here.
    static void acknowledgeOne(App& app, u32 index, u8 staysNew)
    {
        if (staysNew)
            return;
        app.AcknowledgeOne(index);
        // Comes after the flag has been dealt with, in the same order as in acknowledgeAll, which
        // passes All.
        app.Reserved3(App::Acknowledged::One);
    }

    // The arrays are columns over the definitions: the same index in two of them means the same
    // definition. Inserting or deleting a definition can therefore change what an index stands
    // for.
    static std::vector<RegisterArray> definitionArrays()
    {
        // Rows that can change the delay add convertDelay, since the scan count in delay is
        // derived and would otherwise stay at the old value. Array 101 needs it too, because a
        // write there replaces the whole 25-byte head with its delay fields.
        const auto definition = place(&App::definitions_).each();
        const auto head = definition[&Definition::head];
        // clang-format off
        return {
            registerColumn<AlarmHead>(101, field("Head of the definition", head).then(convertDelay)),
            registerColumn<u8>(107, field("Condition", head[&AlarmHead::condition])
                .unit("1 >, 2 <, 3 on, 4 off, 5 and, 6 or, 7 >=, 8 <=, 9 nand, 10 nor, 11 +, 12 -, 13 *, 14 /")),
            registerColumn<u16>(108, field("Alarm id", head[&AlarmHead::id])),
            registerColumn<u8>(109, field("Flags, as in arrays 137 to 141", flags()).writes(writeFlags)),
            registerColumn<RegAddr>(AlarmAppRegister::operand1.array, address("Operand 1", &AlarmHead::operand1)),
            registerColumn<RegAddr>(AlarmAppRegister::operand2.array, address("Operand 2", &AlarmHead::operand2).then(convertDelay)),
            registerColumn<RegAddr>(AlarmAppRegister::output.array, address("Output", &AlarmHead::output)),
            registerColumn<u8>(113, field("Enable mode", head[&AlarmHead::enableMode]).unit("0 always, 1 by register")),
            registerColumn<RegAddr>(AlarmAppRegister::enableRegister.array, address("Enable register", &AlarmHead::enable)),
            registerColumn<u8>(115, field("Re-arm kind", head[&AlarmHead::rearm])
                .unit("0 by acknowledgement, 1 when normal, 2 latched")),
            registerColumn<u8>(116, field("Delay kind", head[&AlarmHead::delayKind]).then(convertDelay)
                .unit("0 time, 1 percent of the unit")),
            registerColumn<float>(117, field("Delay", head[&AlarmHead::delayValue]).finite().then(convertDelay)),
            registerColumn<u8>(118, field("Delay unit", head[&AlarmHead::delayUnit]).then(convertDelay)
                .unit("0 s, 1 min, 2 h, 3 days")),
            registerColumn<u8>(119, field("Reported value", head[&AlarmHead::reportedValue])
                .unit("0 operand 1, 1 operand 2, 3 extreme")),
            registerColumn<RegText>(AlarmAppRegister::alarmText.array, texts::wholeText(anyReg("Alarm text"), definition[&Definition::text])
                .then(definitionChanged)),
            registerColumn<u8>(122, anyReg("In alarm", definition[&Definition::state]).readOnly()),
            registerColumn<u8>(123, field("Priority", definition[&Definition::priority]).then(resetDefinition)
                .unit("from 100 mid, from 200 high")),
            registerColumn<u8>(125, field("Operand 2 is the constant", definition[&Definition::usesConstant])),
            // A constant that is no number would never compare true, and the alarm would never come.
            registerColumn<float>(126, field("Constant", definition[&Definition::constant]).finite()),
            registerColumn<u8>(132, anyReg("New alarm; 0 acknowledges").reads(isNew).accepts(exists)
                .writes(acknowledgeOne)),
            registerColumn<u8>(135, anyReg("Reset the alarm").accepts(exists).runs(&App::ResetAlarm)),
            registerColumn<u8>(137, flag("Enabled", AlarmFlag::Enabled)),
            registerColumn<u8>(138, flag("Check for alarm", AlarmFlag::Checking)),
            registerColumn<u8>(139, flag("Flag for the host's use", AlarmFlag::Host)),
            registerColumn<u8>(140, flag("Write the output", AlarmFlag::WriteOutput)),
            registerColumn<u8>(141, flag("Suspended", AlarmFlag::Suspended)),
        };
        // clang-format on
    }

    // Settings and commands.

    /// Reads as 0, and runs on any other value.
    static RegisterRow command(u32 index, std::string name, void (*action)(App&))
    {
        // Because the row reads as 0 and ignores a 0, a host that writes back what it has read
        // starts nothing. The action is a plain function pointer, so a lambda passed here cannot
        // capture anything.
        return reg(index, std::move(name)).reads([](App&) { return 0; }).writes([action](App& app, bool given) {
            if (given)
                action(app);
        });
    }

    // Copies the period, in seconds, into the running countdown. It serves the suspension flag,
    // the restart command and a change of the period, which thus takes effect at once.
    static void startSuspension(App& app) { app.suspensionCountdown_ = app.config_.suspensionSeconds; }
    // FindReportPort gives 0 when there is no port.
    static bool hasPort(App& app) { return app.FindReportPort() != 0; }
    // Without a port no call is ever due. With a retry limit of 0 a call is due as soon as there
    // is a port, since the counter need not rise first.
    static bool mustCall(App& app) { return hasPort(app) && app.callOutCounter_ >= app.config_.callOutRetryLimit; }

    /// A host may have replaced the definitions file while the alarms were off.
    static void onEnabledWritten(App& app)
    {
        if (!app.config_.enabled)
            return;
        // Edits that are only in memory go to the file first; loading would otherwise throw them
        // away.
        if (app.definitionsChanged_)
            app.SaveDefinitions();
        // The flag is tested again because it may still be set after the attempt to save. Then the
        // definitions in memory are the newer ones and are kept, and the file is not read.
        if (!app.definitionsChanged_)
            app.LoadDefinitions();
        // Runs whether or not the file was loaded.
        app.ResetAlarmStates();
    }

    static void retarget(App& app)
    {
        // The addresses must change before definitionChanged, so that a save made there already
        // holds the new ones. The reset comes last, because counts and states gained from the
        // former operands say nothing about the new ones.
        app.RetargetAlarmRegisters(app.alarmSlotSetting_);
        definitionChanged(app);
        app.ResetAlarmStates();
    }

    static void acknowledgeAll(App& app)
    {
        // Clears the flags before Reserved3 is told that the acknowledgement covers all alarms.
        app.ClearNewFlags();
        app.Reserved3(App::Acknowledged::All);
    }

    static bool startupDelayHasPassed(App& app)
    {
        // Reading this register can change a setting: a stored delay of 0 is replaced by 120 s and
        // passed on as a written setting. A host that sets 0 therefore finds 120 after the next
        // read.
        if (app.config_.startupDelay == 0) {
            app.config_.startupDelay = defaultStartupDelay;
            app.OnSettingWritten();
        }
        // With a start at second 1000 and a delay of 120, this is false at 1119 and true from
        // 1120.
        return nowSeconds() - startupSeconds() >= app.config_.startupDelay;
    }

    // Rows marked saves() are settings that must outlast a restart; the others are state, counters
    // or triggers. Insert and delete store the position first and act on it in the following step.
    // A change of report mode resets the alarms, because advance counts differently in each mode.
    // Ending all suspensions sets the countdown to 1 and clears no flag itself.
    static RegisterArray bytes()
    {
        using Config = AlarmConfigBlock;
        const auto config = place(&App::config_);
        const auto state = place(&App::state_);
        // clang-format off
        return registerArray<u8>(103, "Settings and commands", {
            reg(0, "Upload sequence", state[&AlarmStateBlock::uploadSequence]).readOnly(),
            reg(1, "Alarms waiting for the host").reads([](App& app) { return app.state_.waitingCount(); }),
            reg(2, "Alarms read by the host").reads([](App& app) { return app.state_.upload.count; }),
            reg(3, "Acknowledge those read").writes(&App::Acknowledge).unit("re-arm kind; 1 all"),
            reg(4, "Acknowledge on upload", config[&Config::acknowledgeOnUpload]).saves(),
            reg(5, "Call-out port exists").reads(hasPort),
            reg(6, "Call-out retry limit", config[&Config::callOutRetryLimit]).unit("min").saves(),
            reg(7, "Call-out is due").reads(mustCall),
            reg(8, "Call-out setting 1", config[&Config::callOutSetting1]).saves(),
            reg(9, "Clear the call-out counter").runs([](App& app) { app.callOutCounter_ = 0; }),
            command(10, "Reset all alarms", [](App& app) { app.ResetAlarmStates(); }),
            reg(11, "Call-out counter", place(&App::callOutCounter_)).unit("min"),
            reg(12, "Report mode", config[&Config::reportMode]).then(&App::ResetAlarmStates).saves()
                .unit("0 onset, 1 every change, 2 onset while active"),
            reg(13, "Call-out hold", place(&App::holdHours_)).unit("h").saves(),
            reg(AlarmAppRegister::definitionCount.index, "Number of definitions", config[&Config::definitionCount]).writes(&App::SetDefinitionCount),
            reg(15, "Alarms enabled", config[&Config::enabled]).then(onEnabledWritten).saves(),
            reg(16, "Point alarm-app operands at slot", place(&App::alarmSlotSetting_)).then(retarget),
            // A place where there is no definition is refused: nothing would be inserted or deleted there.
            reg(17, "Insert a definition at", place(&App::insertIndex_)).accepts(holdsDefinition)
                .then([](App& app) { app.InsertDefinition(app.insertIndex_, {}); }),
            reg(18, "Delete the definition at", place(&App::deleteIndex_)).accepts(holdsDefinition)
                .then([](App& app) { app.DeleteDefinition(app.deleteIndex_); }),
            reg(19, "Call-out setting 2", config[&Config::callOutSetting2]).saves(),
            reg(20, "Acknowledge all new alarms").runs(acknowledgeAll),
            reg(21, "New alarms").reads(&App::CountNewAlarms),
            reg(22, "Start-up delay has passed").reads(startupDelayHasPassed),
            reg(23, "Definition recorded last", place(&App::lastAlarmIndex_)),
            command(24, "Restart the suspension period", startSuspension),
            command(25, "End all suspensions", [](App& app) { app.suspensionCountdown_ = 1; }),
        });
        // clang-format on
    }

    // The suspension period is held in seconds but shown in minutes. The limit of 4294967295 / 60
    // = 71582788 minutes keeps the product within 32 bits. Reading rounds down, so 90 s left shows
    // as 1 min and 59 s as 0. The log size is written through SizeLog and not in place, because
    // the log file has to change with it.
    static RegisterArray longs()
    {
        const auto config = place(&App::config_);
        // clang-format off
        return registerArray<u32>(120, "Log and timing", {
            reg(0, "Next log sequence number", place(&App::state_)[&AlarmStateBlock::nextLogSequence]).readOnly(),
            reg(1, "Log size; a change empties the log", config[&AlarmConfigBlock::logSize]).writes(&App::SizeLog)
                .unit("records").saves(),
            reg(2, "Start-up delay", config[&AlarmConfigBlock::startupDelay]).unit("s").saves(),
            reg(3, "Suspension period").unit("min").clampedTo(0, UINT32_MAX / secondsPerMinute)
                .reads([](App& app) { return app.config_.suspensionSeconds / secondsPerMinute; })
                .writes([](App& app, u32 minutes) { app.config_.suspensionSeconds = minutes * secondsPerMinute; })
                .then(startSuspension).saves(),
            reg(4, "Suspension time left", place(&App::suspensionCountdown_)).unit("s").readOnly(),
            reg(5, "Suspension time left").unit("min")
                .reads([](App& app) { return app.suspensionCountdown_ / secondsPerMinute; }),
        });
        // clang-format on
    }

    // Summaries and lists.

    static RegisterArray counts()
    {
        // Brings the counts up to date at each read, as the stored ones may be older than the
        // alarm states. The member pointer is captured by value, since the returned function
        // outlives this call.
        const auto own = [](u16 AlarmStateBlock::*count) {
            return [count](App& app) {
                app.UpdatePriorityCounts();
                return app.state_.*count;
            };
        };
        // Reads totals that the alarm apps share, hence the atomics and the unused app argument.
        // This does not refresh the app's own counts first.
        const auto total = [](std::atomic<u16> App::DeviceTotals::*count) {
            return [count](App&) { return (board().part<App::DeviceTotals>().*count).load(); };
        };
        // clang-format off
        return registerArray<u16>(AlarmAppRegister::activeHighCount.array, "Active alarms by class", {
            reg(0, "High priority, all alarm apps").reads(total(&App::DeviceTotals::high)),
            reg(1, "Mid priority, all alarm apps").reads(total(&App::DeviceTotals::mid)),
            reg(AlarmAppRegister::activeHighCount.index, "High priority").reads(own(&AlarmStateBlock::activeHigh)),
            reg(AlarmAppRegister::activeMidCount.index, "Mid priority").reads(own(&AlarmStateBlock::activeMid)),
        });
        // clang-format on
    }

    /// A row for the newest and the oldest active alarm of each class. `show(row, find)` makes it readable.
    template <class Show>
    static std::vector<RegisterRow> leaders(Show show)
    {
        // Arrays 128 and 129 both take their rows 0 to 3 from here, so a row gives the definition
        // in one and its text in the other. The search runs at each read, so two reads can meet
        // different alarms if a state changes in between.
        const auto row = [show](u32 index, std::string name, App::PriorityClass priorities, bool newest) {
            return show(reg(index, std::move(name)), [=](App& app) { return app.FindActive(priorities, newest); });
        };
        return {row(0, "Newest high-priority alarm", App::highPriority, true),
                row(1, "Newest mid-priority alarm", App::midPriority, true),
                row(2, "Oldest high-priority alarm", App::highPriority, false),
                row(3, "Oldest mid-priority alarm", App::midPriority, false)};
    }

    static RegisterArray leaderIndexes()
    {
        // Signed and 16 bits wide, so that -1 fits beside definition numbers up to 254.
        return registerArray<s16>(128, "Definition of an active alarm, or -1",
                                  leaders([](RegisterRow row, auto find) -> RegisterRow { return row.reads(find); }));
    }

    static RegisterArray textArray()
    {
        auto rows = leaders([](RegisterRow row, auto find) -> RegisterRow {
            return row.readsBytes([find](App& app, Bytes to) {
                // The search runs once and its result is kept, so the test for a negative index
                // and the lookup speak of the same alarm.
                const s16 index = find(app);
                // Without an active alarm of that class the text is empty; the index must not be
                // used then.
                return texts::putText(to, index < 0 ? "" : app.definitions_[index].text.view(), sizeof(RegText));
            });
        });
        // Index 4 follows the four leaders. Unlike them it is a stored setting, and so it is
        // saved.
        rows.push_back(
            texts::wholeText(reg(4, "Call-out port").saves(), place(&App::config_)[&AlarmConfigBlock::callOutPort]));
        return registerArray<RegText>(129, "Texts", std::move(rows));
    }

    // One row answers for the whole array. Lists pass a size of 0 here and add sizedBy, which
    // gives their length when it is asked for.
    template <class Read>
    static RegisterArray records(u32 number, const std::string& name, u32 size, Read read)
    {
        return {number, name, RegTypeRECORD, size, {anyReg(name).readsBytes(read)}};
    }

    // Gathers the arrays that are not columns over the definitions' fields. The array for the
    // upload of the log is declared with the size of its header and without rows, so this table
    // defines no way to read its contents.
    static std::vector<RegisterArray> otherArrays()
    {
        const auto userValues = place(&App::config_)[&AlarmConfigBlock::userValues].each();
        // The ring can be written as well as read, and a write marks the state as changed. The
        // windows are not adjusted, so a write replaces contents without changing how many alarms
        // wait.
        const auto ring = place(&App::state_)[&AlarmStateBlock::ring].each();
        // Arrays 104 and 130 give the same alarms through one function, with and without the head.
        // Array 130 is as large as the ring itself, 255 * 26 = 6630 bytes.
        const auto pending = [](bool withHead) {
            return [withHead](App& app, Bytes to) { return app.ReadPendingAlarms(to, withHead); };
        };
        // A list is as long as what it holds now.
        const auto listSize = [](u32 array) { return [array](App& app) { return app.ListSize(array); }; };
        // Both ends of the range are the register's index, so just that priority is counted. The
        // array stops at 255, so the cast to one byte loses nothing.
        const auto countWithPriority = [](App& app, u32 priority) {
            return app.CountActive({static_cast<u8>(priority), static_cast<u8>(priority)});
        };
        // clang-format off
        return {
            registerColumn<ActiveAlarmEntry>(100, regs(0, AlarmStateBlock::ringSize, "Ring of recorded alarms", ring)
                .then([](App& app) { app.stateChanged_ = true; })),
            registerColumn<float>(102, regs(0, 16, "Values for general use", userValues).saves()),
            bytes(), longs(), counts(), leaderIndexes(), textArray(),
            registerColumn<u16>(131, regs(0, UINT8_MAX + 1, "Active alarms of that priority").reads(countWithPriority)),
            records(104, "Alarms for the host", pendingListSize, pending(true)),
            records(130, "Alarms for the host, without head", sizeof(AlarmStateBlock::ring), pending(false)),
            records(106, "Slot of the log", sizeof(AlarmReportRecord), &App::ReadLogReport),
            records(133, "New alarm of the definition", sizeof(AlarmReportRecord), &App::ReadNewReport),
            records(AlarmAppRegister::logReports.array, "The whole log", 0, &App::ReadLogReports).sizedBy(listSize(AlarmAppRegister::logReports.array)),
            records(AlarmAppRegister::activeReports.array, "All active alarms", 0, &App::ReadActiveReports)
                .sizedBy(listSize(AlarmAppRegister::activeReports.array)),
            records(AlarmAppRegister::newReports.array, "All new alarms", 0, &App::ReadNewReports)
                .sizedBy(listSize(AlarmAppRegister::newReports.array)),
            RegisterArray(App::uploadArray, "Upload of the log", RegTypeRECORD, sizeof(AlarmUploadHeader), {}),
        };
        // clang-format on
    }
};

// The map is built once, at the first call, and then lives as long as the program, so the
// reference stays valid. C++ makes that first construction safe when several threads arrive
// together.
const RegisterMap& CramsApp::Registers() const
{
    static const RegisterMap map(RegisterMap(AlarmRegisterTables::definitionArrays()),
                                 AlarmRegisterTables::otherArrays());
    return map;
}

} // namespace qd
