#pragma once

// What the grid page's cases share: a stand-in grid page that logs what its parts ask of it, real
// pointer events sent through a desktop window's peer (so that JUCE's own hit testing, hover and
// drag routing run), the page's step cells, and a small editor window to host call-out boxes.

#include "gui/kit/GridPageLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace grid_page_test
{
/** A grid page that only records: "refreshPattern", "setFocusedTrack 4", ... */
class RecordingGridPage : public juce::Component, public GridPageLink
{
public:
    int getCurrentGridPattern() const override { return pattern; }
    void refreshPattern() override { log.add ("refreshPattern"); }
    void setFocusedTrack (int track) override { log.add ("setFocusedTrack " + juce::String (track)); }
    void setColumnFocusedTrack (int track) override { log.add ("setColumnFocusedTrack " + juce::String (track)); }
    void showTrackPage (bool show, int track, int page) override
    {
        log.add ("showTrackPage " + juce::String ((int) show) + " " + juce::String (track) + " " + juce::String (page));
    }
    void setTrackName (const juce::String& name, int track) override { log.add ("setTrackName " + name + " " + juce::String (track)); }
    void syncTrackPageSections (int track, int section) override
    {
        log.add ("syncTrackPageSections " + juce::String (track) + " " + juce::String (section));
    }
    void refreshTrackPage (int track) override { log.add ("refreshTrackPage " + juce::String (track)); }
    void applyTrackAction (int action, int lastStep, int track) override
    {
        log.add ("applyTrackAction " + juce::String (action) + " " + juce::String (lastStep) + " " + juce::String (track));
    }
    void openStepEditor (int track, juce::Rectangle<int> anchor) override
    {
        log.add ("openStepEditor " + juce::String (track) + " " + anchor.toString());
    }
    void closeStepEditor() override { log.add ("closeStepEditor"); }
    juce::Component& getPageComponent() override { return *this; }

    int pattern = 0;
    juce::StringArray log;
};

/** The page's cells: 16 rows of 32 cells of `w` x `h` from (x0, y0). */
inline std::array<juce::Array<juce::Rectangle<float>>, 16> cells (float x0, float y0, float w, float h)
{
    std::array<juce::Array<juce::Rectangle<float>>, 16> rows;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 32; ++c)
            rows[(size_t) r].add ({ x0 + (float) c * w, y0 + (float) r * h, w, h });
    return rows;
}

/** Pointer events on a component put on the desktop for the purpose, in its own coordinates. */
class PeerPointer
{
public:
    explicit PeerPointer (juce::Component& window) : top (window)
    {
        top.setVisible (true);
        top.addToDesktop (0);
    }
    ~PeerPointer() { top.removeFromDesktop(); }

    void move (juce::Point<float> p) { send (p, {}); }
    void press (juce::Point<float> p, bool right = false)
    {
        // Presses far apart in time: never a double click.
        time += 2000;
        buttons = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        send (p, buttons);
    }
    void drag (juce::Point<float> p) { send (p, buttons); }
    void release (juce::Point<float> p)
    {
        buttons = {};
        send (p, {});
    }
    /** Press, drag in `steps` even steps, release. */
    void stroke (juce::Point<float> from, juce::Point<float> to, int steps = 6)
    {
        move (from);
        press (from);
        for (int i = 1; i <= steps; ++i)
            drag (from + (to - from) * ((float) i / (float) steps));
        release (to);
    }
    void click (juce::Point<float> p, bool right = false)
    {
        move (p);
        press (p, right);
        release (p);
    }

    juce::Component& top;

private:
    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 20;
        if (auto* peer = top.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
    }

    juce::ModifierKeys buttons;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** An editor window: what the grid page's parts look for to open call-out boxes and windows. */
class TestEditorWindow : public juce::AudioProcessorEditor
{
public:
    explicit TestEditorWindow (juce::AudioProcessor& p, int w = 1050, int h = 780) : juce::AudioProcessorEditor (p) { setSize (w, h); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff121212)); }
};
}
