/*
 * Runs inputs against whole devices: page texts and register writes while one is on, file damage
 * while it is off. EveryApp builds its device once, has the apps store their configuration, shuts
 * down and keeps the stored files in memory. Each run puts those files back, calls one step while
 * off, boots, calls another while on, then reads registers and shuts down again. Register writes
 * and file damage thus start from the same files each time, whereas registerText keeps one running
 * device whose values carry over between inputs.
 */
#include "AllApps.h"
#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "fuzz/targets/Targets.h"
#include "support/TestDevice.h"
#include "web/Api.h"

#include <limits>

namespace qd::fuzz {
namespace {

/// A device with one app of every type, which can be put back as it was.
class EveryApp {
public:
    struct StoredFile {
        std::string path;
        std::vector<u8> content;
    };

    EveryApp()
    {
        constexpr int unusedPorts = 65000;
        // Set before the restart, so that the device comes up with it.
        device_.options().portOffset = unusedPorts;
        device_.restart();
        AppCatalog catalog;
        addAllApps(catalog);
        // New apps go behind those the device already has. The slot advances only when an app is
        // created, which leaves no gaps: with two apps present, the first new one gets slot 2.
        u8 slot = countApps();
        for (const auto& [type, maker] : catalog.makers)
            if (countAppsOfType(type) == 0)
                createAppInSlot(slot++, type);
        appCount_ = slot;
        device_.step(5);
        // Every app stores its configuration before the shutdown, so that collect finds it among
        // the files.
        for (slot = 0; slot < appCount_; ++slot)
            getApp(slot)->WriteCfg();
        // Also leaves the device off, the state in which run expects it.
        device_.shutDown();
        collect("\\qdData");
    }

    const std::vector<StoredFile>& files() const { return files_; }
    u8 appCount() const { return appCount_; }

    // Expects the device off and leaves it off. whileOff sees the restored files before any app
    // loads them; whileOn sees the booted device.
    void run(const std::function<void()>& whileOff, const std::function<void()>& whileOn)
    {
        // Replacing the known files alone would leave behind those that an earlier run added.
        erase("\\qdData");
        for (const auto& [path, content] : files_)
            fileSystem().replace(path, content);
        whileOff();
        device_.boot();
        whileOn();
        // Gives the apps time to work with what was written or loaded before their registers are
        // read.
        device_.step(3);
        readEverything();
        device_.shutDown();
    }

    void step() { device_.step(); }

private:
    void collect(const std::string& folder)
    {
        // The path declared in the condition is also in scope in the else branch. A listed file
        // that cannot be read makes value() throw, so no incomplete set is kept.
        for (const FileInfo& entry : fileSystem().list(folder))
            if (const std::string path = folder + '\\' + entry.name; entry.isDirectory())
                collect(path);
            else
                files_.push_back({path, fileSystem().readAll(path).value()});
    }

    static void erase(const std::string& path)
    {
        // Contents go before the folder that holds them. This also runs for plain files, where it
        // relies on list giving no entries.
        for (const FileInfo& entry : fileSystem().list(path))
            erase(path + '\\' + entry.name);
        fileSystem().remove(path);
    }

    // Drops the values: the reads are there to run each app's code on whatever state the input
    // left.
    void readEverything() const
    {
        // Keeps a run short on long rows: a row of 10 from index 5 is read at 5 and 6, a row of
        // one only once.
        constexpr u32 firstFew = 2;
        std::array<u8, 1024> value;
        for (u8 slot = 0; slot < appCount_; ++slot) {
            const AppRef app = getApp(slot);
            // A slot may have no app after the boot, for instance when its files were damaged; it
            // is skipped.
            for (u32 number = 0; app && number < RegisterMap::arrayCount; ++number)
                if (const RegisterArray* array = app->Registers().find(number))
                    for (const RegisterRow* row : array->rows())
                        for (u32 element = 0; element < std::min(row->count(), firstFew); ++element)
                            app->ReadRegister(number, row->first() + element, value);
        }
    }

    test::TestDevice device_{addAllApps};
    u8 appCount_ = 0;
    std::vector<StoredFile> files_;
};

/// Those at which limits and conversions tend to break, and small ones, which select modes.
double takeNumber(Input& input)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double edges[] = {
        -1,         0.5,   1e-30, 32767, 32768,    65535,     2147483647,
        4294967295, -1e38, 1e38,  1000,  infinity, -infinity, std::numeric_limits<double>::quiet_NaN()};
    // Bytes 0 to 13 pick an edge, so 3 gives 32767; a larger one is followed by a second byte that
    // is the number, 0 to 255. A used-up input gives 0 and so -1.
    const u8 choice = input.take<u8>();
    return choice < std::size(edges) ? edges[choice] : input.take<u8>();
}

} // namespace

/// What a page asks to read, and then to write.
Target registerText()
{
    const auto withoutPorts = [](AppCatalog& catalog) {
        // Taken out of the catalog, so the device is built without these types.
        for (const AppType type : {AppType::System, AppType::Communications})
            catalog.makers.erase(type);
    };
    const std::shared_ptr<test::TestDevice> device(new test::TestDevice{addAllApps, withoutPorts});
    device->addApp(AppType::OrificeRun);
    device->addApp(AppType::HoldingRegisters);
    return [device](ConstBytes bytes) {
        webAppGetValues(asText(bytes));
        webAppSetValues(asText(bytes));
    };
}

/// Writes of numbers and addresses to any register of any app but the system's, with seconds passing between them.
Target registerWrites()
{
    return [site = std::make_shared<EveryApp>()](ConstBytes bytes) {
        Input input(bytes);
        const auto takeAddress = [&] {
            // Never gives slot 0: with five apps, byte 6 gives 1 + 6 % 4 = 3. It needs at least
            // two apps, or the divisor is zero. Slot and array are read in statements of their
            // own, which fixes the order of the bytes.
            const u8 slot = 1 + input.take<u8>() % (site->appCount() - 1);
            const u8 array = input.take<u8>();
            return RegAddr(slot, array, input.take<u8>());
        };
        site->run([] {},
                  [&] {
                      while (input) {
                          const RegAddr address = takeAddress();
                          // A register that holds an address gets another address from the input,
                          // which may point anywhere, even back at itself. The others get a
                          // number.
                          if (getRegisterType(address.app, address.array) == RegTypeREGISTER)
                              writeRegister(address, bytesOf(takeAddress()));
                          else
                              writeRegDouble(address, takeNumber(input));
                          // A byte divisible by 4 lets time pass, so 8 steps and 9 does not. A
                          // used-up input gives 0 and steps once more.
                          if (input.take<u8>() % 4 == 0)
                              site->step();
                      }
                  });
    };
}

/// Damage to the files of every app: each step picks a file and an offset, and cuts the file there or overwrites it.
Target appFiles()
{
    return [site = std::make_shared<EveryApp>()](ConstBytes bytes) {
        constexpr u8 longestRun = 16;
        // Done while the device is off, so that the next boot has to load the damaged files.
        site->run(
            [&] {
                for (Input input(bytes); input;) {
                    File file = fileSystem().open(site->files()[input.take<u8>() % site->files().size()].path);
                    // The added 1 makes the end itself a valid offset and avoids a division by
                    // zero for an empty file. With 100 bytes the offset is 0 to 100, and a write
                    // at 100 appends.
                    const u32 offset = input.take<u16>() % (file.size() + 1);
                    // The remainder is 0 to 15, so at most 15 bytes are overwritten; a byte of 32
                    // gives 0 and cuts the file at the offset.
                    if (const u8 length = input.take<u8>() % longestRun; length == 0)
                        file.resize(offset);
                    else
                        file.writeAt(offset, input.takeBytes(length));
                }
            },
            [] {});
    };
}

} // namespace qd::fuzz
