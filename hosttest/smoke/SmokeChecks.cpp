// A quick check of one built plug-in file, as a host sees it:
//   zelmo2_smoke_host FILE [--format VST3|VST]     (cross builds: no test framework)
//   zelmo2_host smoke FILE [--format VST3|VST]     (native build: the same checks)
// Loads FILE through JUCE's hosting formats and checks identity, buses, parameter count, a
// render with the transport running (finite and silent: a fresh instance plays nothing) and a
// state round trip into a second instance. One line per check; exit code 0 when every check
// passes, 1 when one fails, 2 for a usage error.
// The main thread is JUCE's message thread: instances are created, used and destroyed on it,
// and the message loop is pumped where the plug-in's timers matter.

#include "SmokeChecks.h"
#include "../HostSupport.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr const char* expectedName = "Zelmo2 free";
constexpr const char* expectedVendor = "Zv-Plugins";
constexpr const char* expectedVersion = "1.0.5";
constexpr int numPluginParameters = 95; // VST3 hosts see one more: the wrapper's Bypass
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settleMs = 400; // the plug-in's timers finish restore and warm-up jobs

/** Four ASCII characters as the 32-bit code a plug-in format carries (first character highest). */
constexpr int fourCC (const char (&c)[5])
{
    return (int) (((unsigned) (unsigned char) c[0] << 24) | ((unsigned) (unsigned char) c[1] << 16) | ((unsigned) (unsigned char) c[2] << 8)
                  | (unsigned) (unsigned char) c[3]);
}

constexpr int pluginCode = fourCC ("Zv53");

class Report
{
public:
    void check (bool ok, const char* name, const juce::String& detail)
    {
        std::printf ("%s %-10s %s\n", ok ? "PASS" : "FAIL", name, detail.toRawUTF8());
        std::fflush (stdout);
        failures += ok ? 0 : 1;
    }

    int exitCode() const
    {
        std::printf ("%s: %d check(s) failed\n", failures == 0 ? "OK" : "FAILED", failures);
        return failures == 0 ? 0 : 1;
    }

private:
    int failures = 0;
};

/** Keeps JUCE's hosting chatter ("Attempting to load VST: ...") out of the report. */
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

juce::String quoted (const juce::String& s)
{
    return "\"" + s + "\"";
}

juce::String toText (const juce::String& s)
{
    return quoted (s);
}
juce::String toText (int v)
{
    return juce::String (v);
}
juce::String toText (bool v)
{
    return v ? "yes" : "no";
}

/** Everything the checks compare, each as "what=value (expected)" when it differs. */
struct Differences
{
    juce::StringArray items;

    template <typename T>
    void expect (const char* what, const T& actual, const T& wanted)
    {
        if (! (actual == wanted))
            items.add (juce::String (what) + "=" + toText (actual) + " (expected " + toText (wanted) + ")");
    }

    bool none() const { return items.isEmpty(); }
    juce::String text (const juce::String& whenEqual) const { return none() ? whenEqual : items.joinIntoString ("; "); }
};

class SmokeHost
{
public:
    SmokeHost (juce::File f, zhost::PluginKind k) : file (std::move (f)), kind (k)
    {
        formats.addFormat (new juce::VST3PluginFormat());
        formats.addFormat (new juce::VSTPluginFormat());
    }

    int run()
    {
        if (! scan())
            return report.exitCode();

        auto first = create();

        if (first == nullptr)
            return report.exitCode();

        checkIdentity (*first);
        checkBuses (*first);
        checkParameters (*first);
        checkRender (*first);
        checkStateRoundTrip (std::move (first));
        return report.exitCode();
    }

private:
    bool isVst3() const { return kind == zhost::PluginKind::vst3; }

    bool scan()
    {
        const juce::String formatName = isVst3() ? "VST3" : "VST";

        if (! file.exists())
        {
            report.check (false, "scan", "no such file: " + file.getFullPathName());
            return false;
        }

        juce::OwnedArray<juce::PluginDescription> found;

        for (auto* format : formats.getFormats())
            if (format->getName() == formatName)
                format->findAllTypesForFile (found, file.getFullPathName());

        const bool ok = found.size() == 1;
        report.check (ok, "scan", juce::String (found.size()) + " plug-in type(s) in " + file.getFullPathName() + " as " + formatName);
        if (ok)
            description = *found.getFirst();

        return ok;
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
        report.check (instance != nullptr, "load",
                      instance != nullptr ? juce::String ("instance created") : "cannot create an instance: " + error);
        return instance;
    }

    /** The plug-in code where the format shows it: a VST2 effect's unique id, and the last four
        bytes of a JUCE VST3 controller's class id (manufacturer code, then plug-in code). */
    juce::String findPluginCodes (juce::AudioPluginInstance& plugin, Differences& d)
    {
        if (! isVst3())
        {
            d.expect ("uniqueId", description.uniqueId, pluginCode);
            return "unique id " + juce::String::toHexString (description.uniqueId);
        }

        struct ControllerClass : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                if (auto* component = client.getIComponentPtr())
                    found = component->getControllerClassId (cid) == Steinberg::kResultOk;
            }

            Steinberg::TUID cid {};
            bool found = false;
        } controller;

        plugin.getExtensions (controller);

        if (! controller.found)
        {
            d.items.add ("no VST3 controller class id");
            return {};
        }

        const juce::String codes (reinterpret_cast<const char*> (controller.cid) + 8, 8);
        d.expect ("class codes", codes, juce::String ("ZVzvZv53"));
        return "class codes " + codes;
    }

    void checkIdentity (juce::AudioPluginInstance& plugin)
    {
        Differences d;
        // A VST3 scan reads the name from the factory; JUCE's VST2 host lists a plug-in under its
        // file name and shows the effect's own name as the descriptive name.
        d.expect ("name", isVst3() ? description.name : description.descriptiveName, juce::String (expectedName));
        d.expect ("instance name", plugin.getName(), juce::String (expectedName));
        d.expect ("vendor", description.manufacturerName, juce::String (expectedVendor));
        // VST2 carries the version as one integer, which JUCE's host spells with four parts.
        d.expect ("version", description.version, juce::String (expectedVersion) + (isVst3() ? "" : ".0"));
        d.expect ("instrument", description.isInstrument, true);
        d.expect ("accepts MIDI", plugin.acceptsMidi(), true);

        if (isVst3())
            d.expect ("category", description.category, juce::String ("Instrument|Sampler"));

        const auto codes = findPluginCodes (plugin, d);
        report.check (d.none(), "identity",
                      d.text (quoted (expectedName) + " by " + expectedVendor + " " + description.version + ", instrument, " + codes));
    }

    void checkBuses (juce::AudioPluginInstance& plugin)
    {
        Differences d;
        d.expect ("input buses", plugin.getBusCount (true), 0);
        d.expect ("input channels", plugin.getTotalNumInputChannels(), 0);
        d.expect ("output channels", plugin.getTotalNumOutputChannels(), 2);

        // A VST3 host sees the plug-in's own bus; JUCE's VST2 host builds it from the output pins,
        // which report one active stereo pair named after the bus.
        d.expect ("output buses", plugin.getBusCount (false), 1);

        if (auto* bus = plugin.getBus (false, 0))
        {
            d.expect ("output bus name", bus->getName(), juce::String ("Output"));
            d.expect ("output layout", bus->getCurrentLayout().getDescription(), juce::AudioChannelSet::stereo().getDescription());
        }

        report.check (d.none(), "buses", d.text ("no input, stereo output"));
    }

    void checkParameters (juce::AudioPluginInstance& plugin)
    {
        const auto& params = plugin.getParameters();
        Differences d;
        d.expect ("parameters", params.size(), numPluginParameters + (isVst3() ? 1 : 0));

        if (isVst3())
            d.expect ("last is bypass", params.size() > 0 && params.getLast() == plugin.getBypassParameter(), true);

        report.check (d.none(), "parameters", d.text (juce::String (params.size()) + " parameters"));
    }

    void checkRender (juce::AudioPluginInstance& plugin)
    {
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
        zhost::pumpMessages (settleMs);

        // Two seconds with the transport running from bar 1 and a MIDI note in every block:
        // without a sample loaded the instrument has nothing to play.
        zhost::ScriptedPlayHead playHead ({}, sampleRate);
        zhost::RenderOptions options;
        options.numSamples = (int) (2.0 * sampleRate);
        options.feedNotes = true;
        const auto result = zhost::render (plugin, playHead, blockSize, options);

        // Then the host stops its transport and goes on processing for a moment, as hosts do.
        // A JUCE VST3 plug-in applies parameter edits from its controller only once it has
        // processed a block with the transport stopped; the state check below edits parameters.
        zhost::ScriptedPlayHead::Script stoppedScript;
        stoppedScript.playing = false;
        stoppedScript.startPpq = playHead.getPpq();
        zhost::ScriptedPlayHead stopped (stoppedScript, sampleRate);
        zhost::RenderOptions tail;
        tail.numSamples = 4 * blockSize;
        const auto stoppedResult = zhost::render (plugin, stopped, blockSize, tail);
        plugin.releaseResources();

        auto levels = zhost::measure (result.audio);
        const auto tailLevels = zhost::measure (stoppedResult.audio);
        levels.allFinite = levels.allFinite && tailLevels.allFinite;
        levels.peak = juce::jmax (levels.peak, tailLevels.peak);
        const bool silent = levels.peak <= 1.0e-6f;
        report.check (levels.allFinite && silent && playHead.getPpq() > 3.9, "render",
                      juce::String (options.numSamples) + " samples at 120 bpm to beat " + juce::String (playHead.getPpq(), 2)
                          + ", then stopped: " + (levels.allFinite ? "finite" : "NON-FINITE samples") + ", peak "
                          + juce::String (levels.peak, 9) + (silent ? " (silent)" : " (expected silence)"));
    }

    void checkStateRoundTrip (std::unique_ptr<juce::AudioPluginInstance> first)
    {
        // Every third parameter moved to the far end of its range (0 and 1 lie on every
        // discrete parameter's grid), so that the state carries more than the defaults.
        const auto defaults = zhost::getState (*first);
        const auto& params = first->getParameters();
        std::vector<std::pair<int, float>> moved;

        for (int i = 1; i < juce::jmin (numPluginParameters, params.size()); i += 3)
        {
            auto* p = params[i];
            p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        }

        zhost::pumpMessages (50);

        for (int i = 1; i < juce::jmin (numPluginParameters, params.size()); i += 3)
            moved.emplace_back (i, params[i]->getValue());

        const auto saved = zhost::getState (*first);
        first.reset();

        auto second = create();

        if (second == nullptr)
            return;

        zhost::setState (*second, saved);
        zhost::pumpMessages (settleMs);
        const auto restored = zhost::getState (*second);

        Differences d;
        d.expect ("state differs from the defaults", saved != defaults, true);
        d.expect ("saved bytes", (int) restored.getSize(), (int) saved.getSize());
        d.expect ("same bytes", restored == saved, true);

        const auto& restoredParams = second->getParameters();
        int wrong = 0;

        for (auto [index, value] : moved)
            if (index >= restoredParams.size() || std::abs (restoredParams[index]->getValue() - value) > 1.0e-4f)
                ++wrong;

        d.expect ("restored parameters off", wrong, 0);
        report.check (d.none(), "state",
                      d.text (juce::String ((int) saved.getSize()) + " bytes, " + juce::String ((int) moved.size())
                              + " edited parameters restored into a second instance"));
    }

    juce::File file;
    zhost::PluginKind kind;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    Report report;
};

void printUsage()
{
    std::fprintf (stderr, "usage: zelmo2_smoke_host FILE [--format VST3|VST]\n"
                          "  FILE: a VST3 bundle or a VST2 library; the format follows the name (.vst3) unless given\n");
}

} // namespace

int zhost::runSmokeCommand (int argc, char** argv, int first)
{
    juce::String path;
    juce::String format;

    for (int i = first; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--format" && i + 1 < argc)
            format = argv[++i];
        else if (path.isEmpty() && ! arg.startsWith ("--"))
            path = arg;
        else
        {
            printUsage();
            return 2;
        }
    }

    if (path.isEmpty() || (format.isNotEmpty() && format != "VST3" && format != "VST"))
    {
        printUsage();
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto kind = format.isEmpty() ? zhost::kindOfFile (file) : (format == "VST3" ? zhost::PluginKind::vst3 : zhost::PluginKind::vst2);

    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const int result = SmokeHost (file, kind).run();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
