#pragma once

// The grid track's effect displays and bit-depth selector, twins of the step track's (see
// gui/lanes/TrackFxDisplays.h): the same components with the grid's fills, the tilt curve's own
// spacing, tail and stroke, the handle kept in the full bounds, the compressor meter of a grid
// track and a vertical selector that its owner binds. The editor builds none of them in this
// edition.

#include "gui/lanes/TrackFxDisplays.h"

class TiltEqDispPanel : public TiltEqDisplay
{
public:
    TiltEqDispPanel();
};

class CompDispPanel : public CompressorDisplay
{
public:
    /** The compressor display of grid track `track` (0..15); `data` may be null. */
    CompDispPanel (int track, MasterData* data);

    const int track;
    MasterData* const masterData;
};

class LofiDispPanel : public LofiDisplay
{
public:
    LofiDispPanel();
};

/** The bit-depth mode selector, stacked vertically; its owner sets or binds the hidden slider. */
class LofiTypeButton : public ZvThreeWaySelector, public juce::Button::Listener
{
public:
    LofiTypeButton();
    ~LofiTypeButton() override;

    void buttonClicked (juce::Button* b) override { ZvThreeWaySelector::buttonClicked (b); }

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
};
