/*
 * Builds the pitch, switch, envelope and filter sections for one grid track and binds their
 * controls to that track's sound settings. The section constructors end in setStateTree, which can
 * be called again with another root and finishes by matching the controls to the current lane
 * switches. In the filter section the knobs hold the values: a drag on the response display is
 * turned into knob changes, and these start a short one-shot timer that hands the settled values
 * back to the display. The start/end editor opens in a call-out, and a command message reports its
 * closing to the pitch section.
 */
#include "gui/dormant/SamplerParamPanels.h"

#include "dsp/ShaperTables.h"
#include "gui/dormant/SamplerSectionKit.h"
#include "gui/kit/EditorServices.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

#include <cmath>

namespace sampler_param_panels
{
namespace
{
    /** A modulated sound setting of `track` on its parameter node. */
    void bindSound (ZvModulatableKnob& knob, const juce::ValueTree& root, int track, char parameter, double defaultValue,
                    juce::NormalisableRange<double> range = { 0.0, 1.0 })
    {
        // The property name is made from the track and the letter, so the same letter on two knobs
        // means one shared setting. Without an explicit range the knob runs from 0 to 1.
        GridPages::bindModulatedKnob (knob, GridPages::trackParameters (root, track),
                                      StateKeys::Grid::soundSetting (track, parameter).toString(), defaultValue, range, track);
    }

    // Takes a list so that a knob and its caption can be switched together and look alike.
    void enable (bool on, std::initializer_list<juce::Component*> components)
    {
        for (auto* c : components)
            c->setEnabled (on);
    }

    // Bakes a stroke into a fillable shape. The display's layers are given fills, and an open
    // curve filled directly would show as an area instead of a line.
    juce::Path outlined (const juce::Path& source, float thickness)
    {
        juce::Path result;
        juce::PathStrokeType (thickness).createStrokedPath (result, source);
        return result;
    }
}
}

namespace spp = sampler_param_panels;

//==================================================================================================
SampleEditMainPanel2::SampleEditMainPanel2 (juce::Component* commandTarget, int track, juce::ValueTree root, ThumbnailSet* thumbnails)
    : editor (commandTarget, SamplerSections::clampedTrack (track), root, GridPages::thumbnailsOrNone (thumbnails), false, 0)
{
    addAndMakeVisible (editor);
}

void SampleEditMainPanel2::resized()
{
    // Leaves a tenth of the width free on both sides: at a width of 400, d is 40 and the editor
    // gets 320. The full height is used.
    const int d = (int) (0.1 * getWidth());
    editor.setBounds (d, 0, juce::jmax (0, getWidth() - 2 * d), getHeight());
}

//==================================================================================================
ChokeMenuBinding::ChokeMenuBinding (juce::ComboBox& comboBox, juce::ValueTree t, const juce::Identifier& p)
    : menu (comboBox), tree (std::move (t)), property (p)
{
    // A missing setting is written as 0 (off) before the listeners are attached, so this write
    // does not call back into the binding. The null undo manager keeps it out of any undo history.
    if (tree.isValid() && ! tree.hasProperty (property))
        tree.setProperty (property, 0, nullptr);
    // JUCE registers a listener with this particular ValueTree object, not with the shared node,
    // so the binding has to listen through its own member and keep that member for as long as it
    // listens.
    tree.addListener (this);
    menu.addListener (this);
    showStoredGroup();
}

ChokeMenuBinding::~ChokeMenuBinding()
{
    // Both registrations hold a plain pointer to this binding, and the menu outlives it whenever
    // the section is bound again.
    menu.removeListener (this);
    tree.removeListener (this);
}

int ChokeMenuBinding::shownGroup() const
{
    // Menu ids are the group plus 1, because JUCE uses id 0 for "nothing selected". Id 4 gives
    // group 3, id 1 ("Off") gives 0, and no selection also gives 0.
    return juce::jmax (0, menu.getSelectedId() - 1);
}

void ChokeMenuBinding::showStoredGroup()
{
    // A stored value outside 0..numGroups is clamped for showing, while the tree keeps what it
    // holds. Selecting without notification stops the display from writing back through
    // comboBoxChanged.
    const int group = juce::jlimit (0, numGroups, (int) tree.getProperty (property, 0));
    menu.setSelectedId (group + 1, juce::dontSendNotification);
}

void ChokeMenuBinding::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& p)
{
    // A ValueTree listener also hears changes in child nodes, hence the check of the node as well
    // as the property. The binding's own writes arrive here too and end here, since
    // showStoredGroup sends nothing.
    if (changed == tree && p == property)
        showStoredGroup();
}

void ChokeMenuBinding::comboBoxChanged (juce::ComboBox*)
{
    // With nothing selected the stored group is left alone; shownGroup alone could not tell that
    // case from "Off".
    if (tree.isValid() && menu.getSelectedId() > 0)
        tree.setProperty (property, shownGroup(), nullptr);
}

//==================================================================================================
SamplerPitchPanel::SamplerPitchPanel (int trackIndex, juce::ValueTree root, GridSeqData* grid, ThumbnailSet* thumbnailSet,
                                      EditorServices* editorServices)
    : track (SamplerSections::clampedTrack (trackIndex)), thumbnails (thumbnailSet), gridData (grid), services (editorServices)
{
    // The indices are used throughout the section: 0 Tune, 1 Fine, 2 Delay, 3 Velo, 4 Start. The
    // bindings, lane switches and layout all rely on this order.
    const char* const names[] = { "Tune", "Fine", "Delay", "Velo", "Start" };
    for (int i = 0; i < 5; ++i)
        SamplerSections::setUpKnob (knobs[i], labels[i], names[i], *knobLook, services, *this);
    // Tune is bound to -24..24 with 0 in the middle, so this knob is marked as centred and snaps
    // there.
    knobs[0].mainKnob.getProperties().set ("center", 1);
    knobs[0].mainKnob.snapToCentre = true;
    // Knob 3 is kept but not placed.
    knobs[3].setVisible (false);
    labels[3].setVisible (false);

    chokeCaption.setFill (juce::Colour (0xffb0b0b0));
    startEndCaption.setFill (juce::Colour (0xffb0b0b0));
    addAndMakeVisible (chokeCaption);
    addAndMakeVisible (startEndCaption);

    addAndMakeVisible (chokeMenu);
    chokeMenu.setLookAndFeel (&menuLook.get());
    // The items have to exist before setStateTree creates the choke binding, which selects one of
    // them by id at once.
    chokeMenu.addItem ("Off", 1);
    for (int g = 1; g <= ChokeMenuBinding::numGroups; ++g)
        chokeMenu.addItem (juce::String (g), g + 1);
    // Gives the menu a valid entry even when the root is invalid and no binding is made.
    chokeMenu.setSelectedId (1, juce::dontSendNotification);
    chokeMenu.setTooltip ("A note of this track stops the other tracks of its choke group");
    chokeMenu.getProperties().set (ZvStyle::fontsizeKey, 0.7);
    chokeMenu.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2d2e2f));
    chokeMenu.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff4a4a4a));
    chokeMenu.setColour (juce::ComboBox::textColourId, juce::Colour (0xffd5d5d5));
    chokeMenu.backgroundBase = juce::Colour (0xff2d2e2f);
    chokeMenu.fadeAmount = 0.09f;

    GridPages::setUpToggle (startEndButton, "Edit", "Opens the start/end editor of this track's slice", *buttonLook, *this);
    startEndButton.onClick = [this]
    {
        // The toggle has already flipped when this runs. If the editor cannot be opened the button
        // goes back off, so it does not stay lit without a call-out; switching it off by a click
        // does nothing more.
        if (startEndButton.getToggleState() && ! openSampleEditor())
            startEndButton.setToggleState (false, juce::dontSendNotification);
    };

    // Comes last because binding needs the finished knobs and the filled menu.
    setStateTree (root);
}

SamplerPitchPanel::~SamplerPitchPanel()
{
    // Shuts down what could still call into the section: the flag blocks a new timer start from
    // the close command, then the timer, the click lambda and the choke binding go. The looks are
    // detached last, so the controls do not refer to them while the members are destroyed.
    editorOpen = false;
    stopTimer();
    startEndButton.onClick = nullptr;
    chokeBinding.reset();
    chokeMenu.setLookAndFeel (nullptr);
    startEndButton.setLookAndFeel (nullptr);
}

void SamplerPitchPanel::setStateTree (juce::ValueTree root)
{
    stateRoot = root;
    // Whole steps: 49 positions from -24 to 24.
    spp::bindSound (knobs[0], root, track, 'e', 0.0, { -24.0, 24.0, 1.0 });
    spp::bindSound (knobs[1], root, track, 'f', 0.0);
    spp::bindSound (knobs[2], root, track, 'r', 0.0);
    // The same setting, with the same default, as the first upper knob of SamplerEnvPanel; the two
    // defaults have to stay equal.
    spp::bindSound (knobs[3], root, track, 'p', 0.5);
    spp::bindSound (knobs[4], root, track, 'g', 0.0);
    // The old binding goes before the new one is built, so two bindings do not listen to the menu
    // at the same time. With an invalid root the menu stays unbound and keeps its last entry.
    chokeBinding.reset();
    const auto parameters = GridPages::trackParameters (root, track);
    if (parameters.isValid())
        chokeBinding = std::make_unique<ChokeMenuBinding> (chokeMenu, parameters, StateKeys::Grid::soundSetting (track, 's'));
    updateControlStates();
}

void SamplerPitchPanel::updateControlStates()
{
    if (gridData == nullptr)
        return;
    // A lane that is switched on supplies the value itself, so its knob is disabled. Fine has no
    // lane here and stays as it is.
    const auto on = GridPages::laneSwitches (gridData, track);
    spp::enable (! on[GridPages::tuneLane], { &knobs[0], &labels[0] });
    spp::enable (! on[GridPages::trigDelayLane], { &knobs[2], &labels[2] });
    spp::enable (! on[GridPages::startPosLane], { &knobs[4], &labels[4] });
}

bool SamplerPitchPanel::openSampleEditor()
{
    // The window offered by the services comes first, then a search from this component. Without a
    // window or a valid state the method returns false, and the click handler turns the button off
    // again.
    auto* editor = services != nullptr ? services->getCalloutParent() : nullptr;
    if (editor == nullptr)
        editor = findCalloutParent (*this);
    if (editor == nullptr || ! stateRoot.isValid())
        return false;

    const int W = editor->getWidth(), H = editor->getHeight();
    // This section is passed as the command target, which is how handleCommandMessage hears that
    // the editor has closed.
    auto content = std::make_unique<SampleEditMainPanel> (this, track, stateRoot, GridPages::thumbnailsOrNone (thumbnails), false, 0);
    // The size follows the window: 1000 by 600 gives 800 by 108.
    content->setSize ((int) (W * 0.8), (int) (H * 0.18));
    // The call-out becomes a child of the window, so the button's area is converted to the
    // window's coordinates.
    const auto area = editor->getLocalArea (&startEndButton, startEndButton.getLocalBounds());
    // The call-out takes ownership of the content and deletes itself when dismissed, so the
    // reference is used just here and not stored.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), area, editor);
    box.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff101010));
    box.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff757575));
    editorOpen = true;
    return true;
}

void SamplerPitchPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Two bands of four equal columns. At 400 by 200, m is 6, cw 97 and hb 98: the columns start
    // at 6, 103, 200 and 297, and the bands at 1 and 101.
    const float m = juce::jmax (0.03f * H, 1.0f), cw = (W - 2.0f * m) / 4.0f, hb = 0.5f * H - 2.0f;
    const float top = 1.0f, bottom = 0.5f * H + 1.0f;
    bands[0] = { 0.0f, top, W, hb };
    bands[1] = { 0.0f, bottom, W, hb };
    auto columnX = [&] (int c) { return m + (float) c * cw; };

    for (int i = 0; i < 3; ++i)
        GridPages::placeControlCell (&labels[i], &knobs[i], columnX (i), top, cw, hb);
    // Start sits in the second column of the lower band; the third and fourth hold the start/end
    // button and the choke menu.
    GridPages::placeControlCell (&labels[4], &knobs[4], columnX (1), bottom, cw, hb);

    // A section of the bottom band: a caption strip and a control area below it.
    struct Section
    {
        juce::Rectangle<float> caption, controls;
        float captionHeight;
    };
    auto section = [&] (int c)
    {
        // With hb 98 and the lower band at 101, the section starts at about 111.8 and is 76.4
        // high. The caption gets 28.2 of that and the controls 36.1, starting at about 147.6.
        const float sx = columnX (c) + 1.0f, sy = bottom + 0.11f * hb, sw = cw - 2.0f, sh = 0.78f * hb;
        const float t0 = 0.41f * sh, ct = t0 - juce::jmax (0.1f * t0, 1.0f);
        const float ch = sh - t0, iy = juce::jmax (0.1f * ch, 1.0f);
        return Section { { sx + 0.1f * sw, sy, 0.9f * sw, ct }, { sx + 0.1f * sw, sy + t0 + iy, 0.8f * sw, ch - 2.0f * iy }, ct };
    };

    const auto startEnd = section (2);
    startEndCaption.setPath (GridPages::captionPath ("Start/End", true, 0.75f * startEnd.captionHeight, startEnd.caption, 0.8f));
    GridPages::setBoundsRounded (startEndButton, startEnd.controls);

    const auto choke = section (3);
    chokeCaption.setPath (GridPages::captionPath ("Choke", true, 0.86f * choke.captionHeight, choke.caption, 0.8f));
    // The menu takes its vertical place from the section but has its own horizontal inset, 13% of
    // the width on both sides.
    const float sx = columnX (3) + 1.0f, sw = cw - 2.0f;
    GridPages::setBoundsRounded (chokeMenu, sx + 0.13f * sw, choke.controls.getY(), 0.74f * sw, choke.controls.getHeight());
}

void SamplerPitchPanel::handleCommandMessage (int commandId)
{
    // The button stays on for buttonOffDelayMs after the call-out has closed. A click within that
    // time, such as the one that dismissed the call-out, therefore switches it off instead of
    // opening the editor again.
    if (commandId == editorClosedCommand && editorOpen)
        startTimer (buttonOffDelayMs);
}

void SamplerPitchPanel::timerCallback()
{
    // Stopping first makes the timer a one-shot. Clearing editorOpen makes later close commands do
    // nothing until the editor is opened again.
    stopTimer();
    editorOpen = false;
    startEndButton.setToggleState (false, juce::dontSendNotification);
}

//==================================================================================================
SamplerButtonPanel::SamplerButtonPanel (int trackIndex, juce::ValueTree root, GridSeqData* grid)
    : track (SamplerSections::clampedTrack (trackIndex)), gridData (grid)
{
    const char* const texts[] = { "Reverse", "Invert", "----" };
    const char* const tips[] = { "Plays the track's slice backwards", "Inverts the polarity of the track's sound", "" };
    for (int i = 0; i < 3; ++i)
    {
        GridPages::setUpToggle (buttons[i], texts[i], tips[i], *look, *this);
        buttons[i].getProperties().set ("fontface", "Medium");
    }
    setStateTree (root);
}

SamplerButtonPanel::~SamplerButtonPanel()
{
    // The buttons hold references to the shared look, so they are detached before the members are
    // destroyed, whatever their order.
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void SamplerButtonPanel::setStateTree (juce::ValueTree root)
{
    auto parameters = GridPages::trackParameters (root, track);
    if (parameters.isValid())
    {
        binder->bindButton (parameters, StateKeys::Grid::soundSetting (track, 't'), false, buttons[0]);
        binder->bindButton (parameters, StateKeys::Grid::soundSetting (track, 'u'), false, buttons[1]);
    }
    updateControlStates();
}

void SamplerButtonPanel::updateControlStates()
{
    // Unlike the knobs, which are greyed out, the Reverse button disappears while the reverse lane
    // is on.
    if (gridData != nullptr)
        buttons[0].setVisible (! GridPages::laneSwitches (gridData, track)[GridPages::reverseLane]);
}

void SamplerButtonPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // At a height of 100 the margin is 3.5 and top is 11, so the two rows start at 11 and 40 and
    // are 20 high.
    const float m = juce::jmax (0.035f * H, 1.0f), top = (H - 0.6f * H - 0.18f * H) / 2.0f;
    for (int i = 0; i < 2; ++i)
        GridPages::setBoundsRounded (buttons[i], m, top + (float) i * 0.29f * H, W - 2.0f * m, 0.2f * H);
}

//==================================================================================================
SamplerEnvPanel::SamplerEnvPanel (int trackIndex, juce::ValueTree root, GridSeqData* grid, EditorServices* services)
    : track (SamplerSections::clampedTrack (trackIndex)), gridData (grid)
{
    const char* const lower[] = { "Attack", "Hold", "Decay", "Level" };
    const char* const upper[] = { "Velo", "Pan", "Spread" };
    for (int i = 0; i < 4; ++i)
        SamplerSections::setUpKnob (lowerKnobs[i], lowerLabels[i], lower[i], *knobLook, services, *this);
    for (int i = 0; i < 3; ++i)
        SamplerSections::setUpKnob (upperKnobs[i], upperLabels[i], upper[i], *knobLook, services, *this);
    // Pan runs from 0 to 1 with its default of 0.5 in the middle, so this knob is shown as centred
    // and snaps there.
    upperKnobs[1].mainKnob.getProperties().set ("center", 1);
    upperKnobs[1].mainKnob.snapToCentre = true;
    setStateTree (root);
}

SamplerEnvPanel::~SamplerEnvPanel() = default;

void SamplerEnvPanel::setStateTree (juce::ValueTree root)
{
    stateRoot = root;
    // Keys and defaults are matched by index to the captions in the constructor: 'k' is Attack,
    // 'n' Hold, 'm' Decay and 'l' Level. Changing the order of one array means changing the
    // others.
    const char lowerKeys[] = { 'k', 'n', 'm', 'l' };
    const double lowerDefaults[] = { 0.0, 0.0, 0.3, 0.7 };
    for (int i = 0; i < 4; ++i)
        spp::bindSound (lowerKnobs[i], root, track, lowerKeys[i], lowerDefaults[i]);
    const char upperKeys[] = { 'p', 'o', 'x' };
    const double upperDefaults[] = { 0.5, 0.5, 0.0 };
    for (int i = 0; i < 3; ++i)
        spp::bindSound (upperKnobs[i], root, track, upperKeys[i], upperDefaults[i]);
    updateControlStates();
}

void SamplerEnvPanel::updateControlStates()
{
    if (gridData != nullptr)
        spp::enable (! GridPages::laneSwitches (gridData, track)[GridPages::panLane], { &upperKnobs[1], &upperLabels[1] });
}

void SamplerEnvPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = juce::jmax (0.03f * H, 1.0f), cw = (W - 2.0f * m) / 4.0f, hb = 0.5f * H - 2.0f;
    for (int i = 0; i < 4; ++i)
        GridPages::placeControlCell (&lowerLabels[i], &lowerKnobs[i], m + (float) i * cw, 0.5f * H + 1.0f, cw, hb);
    // The upper row starts one column in, so Velo stands above Hold, Pan above Decay and Spread
    // above Level.
    for (int i = 0; i < 3; ++i)
        GridPages::placeControlCell (&upperLabels[i], &upperKnobs[i], m + (float) (i + 1) * cw, 0.0f, cw, hb);
}

//==================================================================================================
FilterDispPanel::FilterDispPanel (int trackIndex, MasterData* data)
    : FilterResponseFollower (static_cast<juce::Component&> (*this), data), track (SamplerSections::clampedTrack (trackIndex))
{
    minorGrid.setFill (juce::Colour (0xff404040));
    majorGrid.setFill (juce::Colour (0xff404040));
    curve.setFill (juce::Colour (0xffd0d0d0));
    handle.setFill (juce::Colour (0xfffaca55));
    for (auto* d : { &minorGrid, &majorGrid, &curve, &handle })
    {
        addAndMakeVisible (*d);
        // The layers let the mouse through, so hovering and dragging reach the panel itself.
        d->setInterceptsMouseClicks (false, false);
    }
    // Gives the display a computed set from the initial settings before a published one arrives.
    coefficientSet = designFor (lastSettings, *shaper);
}

FilterDispPanel::~FilterDispPanel()
{
    // Takes the lock that buildCurve holds, so a build in progress ends before the pending update
    // is cancelled.
    const juce::ScopedLock sl (lock);
    cancelPendingUpdate();
}

std::array<double, 6> FilterDispPanel::designFor (const FilterDisplaySettings& s, const ShaperTables& shapers)
{
    // The cutoff is spread evenly over the logarithm of the frequency: 0 gives 20 Hz, 1 gives
    // 22000 Hz, and 0.5 gives their geometric mean, about 663 Hz.
    const float logLow = std::log (20.0f), logHigh = std::log (22000.0f);
    const double f = (double) std::exp (logLow + (logHigh - logLow) * s.cutoff);
    return coefficientsFor (f, qualityFor (s.resonance, shapers), s.type);
}

void FilterDispPanel::setFilter (const FilterDisplaySettings& s)
{
    // The settings are kept as well as the coefficients, because handleValues falls back on them
    // when there is no real-time block.
    lastSettings = s;
    coefficientSet = designFor (s, *shaper);
    buildCurve();
}

void FilterDispPanel::buildCurve()
{
    const juce::ScopedLock sl (lock);
    ++curveBuilds;
    const float w = (float) juce::jmax (getWidth() - 2, 0), h = (float) juce::jmax (getHeight() - 2, 0);
    // A set with 0 in this slot is not drawn; the previous curve and handle stay.
    if (coefficientSet[3] == 0.0)
        return;
    evaluateResponse();

    juce::Path line;
    for (int i = 0; i < pointCount; ++i)
    {
        // The points run evenly from x = 0 to w. A depth of 0.8 reaches the bottom edge h: with h
        // at 100, a depth of 0.4 lands at 50, and depths above 0.8 fall below it.
        const juce::Point<float> p (w * (float) i / (float) (pointCount - 1), (float) depthOf (magnitudes[(size_t) i]) * 1.25f * h);
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }
    curve.setPath (spp::outlined (line, 1.2f));
    rebuildHandle();
}

bool FilterDispPanel::takePublishedSet (MasterData& data)
{
    auto& record = data.gridTracks[track];
    // Without a newly published set the current coefficients stay untouched and the caller is told
    // so.
    if (! record.filterCoefficientsReady.get())
        return false;
    for (size_t i = 0; i < 6; ++i)
        coefficientSet[i] = (double) record.filterCoefficients[i].get();
    // Cleared after all six values are copied, so the flag stays up for as long as the record is
    // being read.
    record.filterCoefficientsReady = false;
    return true;
}

juce::Point<float> FilterDispPanel::handleValues() const
{
    if (masterData != nullptr)
    {
        // With the real-time block present the handle follows the track's base values there, not
        // the settings last passed to setFilter.
        const auto& record = masterData->gridTracks[track];
        return { record.soundH.baseValue.get(), record.soundI.baseValue.get() };
    }
    return { lastSettings.cutoff, lastSettings.resonance };
}

void FilterDispPanel::rebuildHandle()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float d = 0.16f * H;
    const auto values = handleValues();
    const float c = juce::jlimit (0.0f, 1.0f, values.x), r = juce::jlimit (0.0f, 1.0f, values.y);
    // The circle is centred on the values, with full resonance at the top. At 400 by 100, a cutoff
    // of 0.5 and a resonance of 0.25 give the centre (200, 75) and a square of 16 from (192, 67).
    // At the edges it is pushed back inside clampArea, so it stays whole and can be grabbed.
    handleRect = juce::Rectangle<float> (W * c - 0.08f * H, (1.0f - r) * H - 0.08f * H, d, d).constrainedWithin (clampArea);
    juce::Path p;
    p.addEllipse (handleRect);
    // Filled while pressed or hovered, otherwise just a ring.
    handle.setPath ((pressed || hovered) ? p : spp::outlined (p, 1.0f));
}

void FilterDispPanel::rebuildGrid()
{
    const float w = (float) juce::jmax (getWidth() - 2, 0), e = (float) juce::jmax (getHeight() - 2, 0);
    juce::Path minor, major;
    // Eighths of the height without the fourth, since the middle is drawn as a major line below.
    for (int k : { 1, 2, 3, 5, 6, 7 })
        minor.addRectangle (1.0f, (float) k * e / 8.0f - 0.2f, w, 0.4f);
    static const float decadeLines[] = { 18.013f,   26.565f,   33.553f,   39.461f,   44.5789f,  49.093f,   79.696f,  95.2356f,
                                         106.2613f, 114.8134f, 121.801f,  127.7089f, 132.8266f, 137.3407f, 167.944f, 183.4837f,
                                         194.5094f, 203.0615f, 210.0491f, 215.957f,  221.0747f, 225.5888f };
    // The table counts in 256ths of the width, so an entry of 64 would stand at a quarter. Half
    // the line's thickness is subtracted to centre it; the major lines are already fractions of
    // the width.
    for (const auto v : decadeLines)
        minor.addRectangle (v / 256.0f * w - 0.15f, 1.0f, 0.3f, e);
    for (const auto x : { 0.20755371f, 0.5522684f, 0.8969809f })
        major.addRectangle (x * w - 0.3f, 1.0f, 0.6f, e);
    major.addRectangle (1.0f, e / 2.0f + 1.0f - 0.325f, w, 0.65f);
    minorGrid.setPath (minor);
    majorGrid.setPath (major);
}

void FilterDispPanel::mouseMove (const juce::MouseEvent& e)
{
    const bool over = handleRect.contains (e.position);
    // The handle is rebuilt just when the pointer enters or leaves it, not on each movement.
    if (over != hovered)
    {
        hovered = over;
        rebuildHandle();
    }
}

void FilterDispPanel::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    rebuildHandle();
}

void FilterDispPanel::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    lastMouseX = e.x;
    lastMouseY = e.y;
    // The position is stored and applied later on the message thread. Several drag events before
    // then merge into one update with the latest position.
    triggerAsyncUpdate();
}

void FilterDispPanel::mouseDrag (const juce::MouseEvent& e)
{
    lastMouseX = e.x;
    lastMouseY = e.y;
    triggerAsyncUpdate();
}

void FilterDispPanel::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    rebuildHandle();
}

void FilterDispPanel::handleAsyncUpdate()
{
    // Guards the divisions below against an empty panel.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // Positions become values from 0 to 1, with y turned upside down: in a panel of 400 by 100,
    // the point (100, 25) gives a cutoff of 0.25 and a resonance of 0.75. Drags beyond the edges
    // are clamped.
    if (auto* owner = findParentComponentOfClass<SamplerFilterPanel>())
        owner->setCutoffAndResonance ({ juce::jlimit (0.0f, 1.0f, (float) lastMouseX / (float) getWidth()),
                                        1.0f - juce::jlimit (0.0f, 1.0f, (float) lastMouseY / (float) getHeight()) });
}

void FilterDispPanel::enablementChanged()
{
    const bool on = isEnabled();
    // A disabled display keeps its grid and hides the curve and the handle.
    curve.setVisible (on);
    handle.setVisible (on);
}

void FilterDispPanel::resized()
{
    // Set before the handle is rebuilt, because rebuildHandle confines the circle to this area.
    clampArea = getLocalBounds().toFloat();
    rebuildGrid();
    rebuildHandle();
}

//==================================================================================================
FilterTypeButton::FilterTypeButton()
    : ZvThreeWaySelector ({ { "LP", "BP", "HP" }, { "Lowpass", "Bandpass", "Highpass" }, 0.8f, 2.0f, 0.33f, 0.33f, true, false, false })
{
    useLook (*look);
    // Routes clicks through this class's buttonClicked, which also refreshes the display. The
    // captured reference stays valid because the buttons are members.
    for (auto& b : buttons)
        b.onClick = [this, &b] { buttonClicked (&b); };
}

FilterTypeButton::~FilterTypeButton()
{
    for (auto& b : buttons)
    {
        b.onClick = nullptr;
        b.setLookAndFeel (nullptr);
    }
}

void FilterTypeButton::attachToTree (juce::ValueTree tree, const juce::Identifier& property)
{
    if (tree.isValid())
    {
        const juce::SharedResourcePointer<TreeBinder> binder;
        // Detaches the selector from the slider's value before binding, so a repeated call does
        // not build on the previous registration. An invalid tree leaves the existing binding in
        // place.
        valueSlider.getValueObject().removeListener (this);
        bindToTree (tree, property, *binder);
    }
}

void FilterTypeButton::buttonClicked (juce::Button* b)
{
    // The base class may change currentIndex, so the old one is kept for comparison. Clicking the
    // type already chosen does not start a redraw.
    const int before = currentIndex;
    ZvThreeWaySelector::buttonClicked (b);
    if (currentIndex != before)
        if (auto* section = findParentComponentOfClass<SamplerFilterPanel>())
            section->startTimer (SamplerFilterPanel::displayDelayMs);
}

//==================================================================================================
SamplerFilterPanel::SamplerFilterPanel (int trackIndex, juce::ValueTree root, MasterData* data, GridSeqData* grid, EditorServices* services)
    : track (SamplerSections::clampedTrack (trackIndex)), display (trackIndex, data), gridData (grid)
{
    const char* const names[] = { "Cutoff", "Reso", "Drive" };
    for (int i = 0; i < 3; ++i)
    {
        SamplerSections::setUpKnob (knobs[i], labels[i], names[i], *knobLook, services, *this);
        // Starting a running JUCE timer restarts its count, so a quick run of changes leads to one
        // redraw, displayDelayMs after the last of them.
        knobs[i].mainKnob.onValueChange = [this] { startTimer (displayDelayMs); };
    }
    addAndMakeVisible (typeButton);
    GridPages::setUpToggle (driveButton, "pwr", "Drive on/off", *buttonLook, *this);
    driveButton.getProperties().set ("svgname", "pwr");
    // JUCE also calls this for hover and press changes; that does no harm, as the handler just
    // reads the toggle again.
    driveButton.onStateChange = [this] { updateToggleState(); };
    addAndMakeVisible (display);
    setStateTree (root);
}

SamplerFilterPanel::~SamplerFilterPanel()
{
    // The timer and the lambdas refer to this section, so they are stopped and cleared before its
    // members go.
    stopTimer();
    driveButton.onStateChange = nullptr;
    for (auto& k : knobs)
        k.mainKnob.onValueChange = nullptr;
    driveButton.setLookAndFeel (nullptr);
}

void SamplerFilterPanel::setStateTree (juce::ValueTree root)
{
    stateRoot = root;
    // The default of 1 is the top of the display's range, 22000 Hz in designFor.
    spp::bindSound (knobs[0], root, track, 'h', 1.0);
    spp::bindSound (knobs[1], root, track, 'i', 0.0);
    spp::bindSound (knobs[2], root, track, 'q', 0.0);
    auto parameters = GridPages::trackParameters (root, track);
    if (parameters.isValid())
    {
        binder->bindButton (parameters, StateKeys::Grid::soundSetting (track, 'v'), false, driveButton);
        typeButton.attachToTree (parameters, StateKeys::Grid::soundSetting (track, 'j'));
    }
    updateToggleState();
    updateControlStates();
    // Called directly, without the timer's delay, so the display shows the newly bound values at
    // once.
    updateDisplay();
}

void SamplerFilterPanel::updateControlStates()
{
    if (gridData != nullptr)
        spp::enable (! GridPages::laneSwitches (gridData, track)[GridPages::cutoffLane], { &knobs[0], &labels[0] });
}

void SamplerFilterPanel::setCutoffAndResonance (juce::Point<float> p)
{
    // Goes through the knobs with notification, so their listeners see the change as if the knob
    // had been turned, and onValueChange schedules the redraw.
    knobs[0].mainKnob.setValue (p.x, juce::sendNotificationSync);
    knobs[1].mainKnob.setValue (p.y, juce::sendNotificationSync);
}

void SamplerFilterPanel::updateDisplay()
{
    // The order matters: resonance (knob 1) comes before cutoff (knob 0), and swapping them would
    // still compile.
    display.setFilter ({ (float) knobs[1].mainKnob.getValue(), (float) knobs[0].mainKnob.getValue(), typeButton.currentIndex });
}

void SamplerFilterPanel::updateToggleState()
{
    // The Drive knob and its caption are usable just while the drive switch is on.
    spp::enable (driveButton.getToggleState(), { &knobs[2], &labels[2] });
}

void SamplerFilterPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = juce::jmax (0.03f * H, 1.0f);
    GridPages::setBoundsRounded (display, m, 0.0f, W - 2.0f * m, 0.5f * H);

    const float y = 0.5f * H + 1.0f, hb = 0.5f * H - 2.0f, cw = (W - 2.0f * m) / 4.0f;
    const float r = 0.94f * hb;
    GridPages::setBoundsRounded (typeButton, m + 0.1f * cw, y + 0.06f * hb + 0.05f * r, 0.8f * cw, 0.9f * r);

    GridPages::placeControlCell (&labels[0], &knobs[0], m + cw, y, cw, hb);
    GridPages::placeControlCell (&labels[1], &knobs[1], m + 2.0f * cw, y, cw, hb);
    // No caption is passed, because the drive cell's top strip is shared by the power button and
    // the caption, both placed below from the returned cell.
    const auto cell = GridPages::placeControlCell (nullptr, &knobs[2], m + 3.0f * cw, y, cw, hb);
    // For a cell of 80 by 90 the button is 29.7 wide and 27 high and the gap is 8.9, which leaves
    // the caption 39.4. The limits on b and s keep both inside a narrow cell.
    const float b = juce::jmin (cell.getWidth(), 1.1f * 0.3f * cell.getHeight());
    GridPages::setBoundsRounded (driveButton, cell.getX(), cell.getY(), b, 0.3f * cell.getHeight());
    const float s = juce::jmin (0.3f * b, cell.getWidth() - b);
    GridPages::setBoundsRounded (labels[2], cell.getX() + b + s + 1.0f, cell.getY() + 1.0f, cell.getWidth() - b - s - 2.0f,
                                 0.3f * cell.getHeight() - 2.0f);
}

void SamplerFilterPanel::timerCallback()
{
    // One redraw per start; the next change of a knob or of the type starts the timer again.
    stopTimer();
    updateDisplay();
}
