/*
 * Shows and edits the sample slices assigned to the steps of each track in step mode. A lane
 * stacks track units, and each unit has header controls and sixteen step slots. The state tree
 * holds the lasting values: a slot writes its slice, trim and unit properties there and keeps
 * float copies for drawing, which refreshFromTree reloads. Slices move between slots by drag and
 * drop or through the clipboard that the lane holds for its units. setStateTree has to pass from
 * lane to unit to slot before edits are stored. A poll that runs while the lane is on screen moves
 * the playing-step light.
 */
#include "gui/step/SliceLane.h"

#include "core/EditorCommands.h"
#include "gui/kit/EditorServices.h"
#include "gui/kit/GridPageLink.h"
#include "gui/step/StepModeMainPanel.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"
#include "model/TreeRead.h"

namespace slice_lane
{

/** Each of red, green and blue moved towards white: 255 - (255 - c) x k, truncated. */
static juce::Colour towardsWhite (juce::Colour c, float k)
{
    // k belongs in 0 to 1, so that the result fits a byte: 1 leaves the channel as it is and 0
    // gives full white. A channel of 100 with k = 0.9090909 gives 255 - 155 x 0.909 = 114.09,
    // stored as 114.
    auto channel = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

static juce::Colour halved (juce::Colour c)
{
    return juce::Colour ((juce::uint8) (c.getRed() / 2), (juce::uint8) (c.getGreen() / 2), (juce::uint8) (c.getBlue() / 2), c.getAlpha());
}
}

//==================================================================================================
AniStepLed2::AniStepLed2 (int)
{
    addAndMakeVisible (ledShape);
    ledShape.setFill (palette->stepCell);
    show (juce::Colour (0x00000000));
}

AniStepLed2::~AniStepLed2()
{
    stopTimer();
}

void AniStepLed2::resized()
{
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    ledShape.setPath (p);
}

void AniStepLed2::show (juce::Colour c)
{
    shownColour = c;
    ledShape.setFill (c);
}

// Lighting is immediate and cancels a fade in progress, while switching off starts a fade from
// full strength. Switching off a light that is already dark would therefore make it flash, so
// callers should only do so for a step that was lit.
void AniStepLed2::setLit (bool on)
{
    lit = on;
    if (on)
    {
        stopTimer();
        // The cast selects the byte overload of withAlpha; a plain int would be ambiguous between
        // it and the float one.
        show (litColour.withAlpha ((juce::uint8) 0xff));
        return;
    }
    fadeLevel = 1.0f;
    startTimer (25);
}

// Each 25 ms tick takes a tenth off the level, so the light is gone after about a quarter of a
// second. The level is tested before it is lowered, which means the timer stops on the tick after
// the level has reached zero or gone below it. The jmax keeps the last, possibly negative, level
// from being used as an alpha.
void AniStepLed2::timerCallback()
{
    if (fadeLevel <= 0.0f)
        stopTimer();
    if (fadeLevel >= 0.0f)
    {
        fadeLevel -= 0.1f;
        show (litColour.withAlpha (juce::jmax (fadeLevel, 0.0f)));
    }
}

//==================================================================================================
void StepConstrainer::checkBounds (juce::Rectangle<int>& b, const juce::Rectangle<int>&, const juce::Rectangle<int>&, bool, bool, bool,
                                   bool)
{
    // Without a size there is nothing to snap, so the rectangle is left as it came.
    if (b.getWidth() <= 0 || b.getHeight() <= 0)
        return;
    // The top left corner is held inside the snap area first, so that a drag past an edge still
    // finds the outermost cells.
    const int x = b.getX() < snapArea.getX() ? snapArea.getX() : juce::jmin (snapArea.getRight() - b.getWidth(), b.getX());
    const int y = b.getY() < snapArea.getY() ? snapArea.getY() : juce::jmin (snapArea.getBottom() - b.getHeight(), b.getY());

    // Picks the first row whose vertical middle is at or below the corner, then the first cell in
    // it whose horizontal middle is at or right of it. This relies on rows sorted downwards and
    // cells sorted rightwards. With cells 58 wide at x = 0 and 58, a corner at x = 29 takes the
    // first cell and one at x = 30 the second. The whole cell is copied, so the dragged component
    // takes on its size as well as its position. If the chosen row has no such cell, the bounds
    // stay unchanged.
    for (const auto& row : cellRows)
    {
        const auto first = row.isEmpty() ? juce::Rectangle<int>() : row.getFirst();
        if (first.getY() + first.getHeight() / 2 < y)
            continue;
        for (const auto& cell : row)
            if (cell.getX() + cell.getWidth() / 2 >= x)
            {
                b = cell;
                return;
            }
        return;
    }
}

StepOverlayComp::StepOverlayComp()
{
    addAndMakeVisible (fillShape);
    addAndMakeVisible (outlineShape);
}

void StepOverlayComp::resized()
{
    juce::Path p;
    // The one pixel inset leaves room for the outline, whose 1.0 stroke is centred on this path
    // and reaches half a pixel beyond it. The jmax calls keep a component narrower than two pixels
    // from producing a negative size.
    p.addRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0), 2.0f);
    fillShape.setFill (juce::Colour (0x60bbbbbb));
    fillShape.setPath (p);
    juce::Path stroke;
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroke, p);
    outlineShape.setFill (juce::Colour (0xcceeeeee));
    outlineShape.setPath (stroke);
}

//==================================================================================================
SliceLane_StepSamplePanel::SliceLane_StepSamplePanel (int step, EditorServices& editorServices, const LanePanelFactory& pages)
    : stepIndex (step), stepId (juce::String (trackIndex * 10 + step + 10)), stepLed (step), thumbnails (editorServices.getThumbnails()),
      services (editorServices), lanePanels (pages)
{
    setTooltip (juce::String ("Left drag to move the step sample,  Left drag + ") + "CTRL " + "to duplicate,  "
                + "Right-click to open the edit menu");
    addAndMakeVisible (stepLed);
    addAndMakeVisible (frameOutline);
    frameOutline.setFill (palette->stepCell);
    // The outline lies over the slot, so it must let the mouse through; otherwise presses and
    // drags on the slot would not reach the panel.
    frameOutline.setInterceptsMouseClicks (false, false);

    for (juce::TextButton* b : { (juce::TextButton*) &stepButton, &previewButton })
    {
        addAndMakeVisible (*b);
        b->setLookAndFeel (&stepButtonLook.get());
        b->setClickingTogglesState (true);
        b->getProperties().set (ZvStyle::fontsizeKey, 1.05);
        b->getProperties().set (ZvStyle::fontfaceKey, "Medium");
        b->getProperties().set ("corner", 2.0);
        b->setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
        b->setColour (juce::TextButton::buttonColourId, palette->buttonOff);
        b->setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
        b->setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
    }

    stepButton.onColourBase = palette->buttonOn;
    stepButton.offColourBase = palette->buttonOff;
    stepButton.onFadeAmount = 0.2f;
    stepButton.offFadeAmount = 0.09f;
    stepButton.setTooltip ("Step on/off");
    // The waveform colour depends on the toggle state, so the panel has to be redrawn after a
    // click.
    stepButton.onClick = [this] { repaint(); };

    previewButton.setLookAndFeel (&previewLook.get());
    previewButton.setTooltip ("Previews the assigned sample");
    // Undoes the toggling that the loop above switched on for both buttons: a preview is a single
    // action and has no on state to keep. The look and the colours are replaced here for the same
    // reason of order, so these lines must stay after the loop.
    previewButton.setClickingTogglesState (false);
    previewButton.setColour (juce::TextButton::buttonOnColourId, slice_lane::halved (palette->buttonOn));
    previewButton.setColour (juce::TextButton::buttonColourId, slice_lane::towardsWhite (palette->buttonOn, 0.9090909f));
    previewButton.onClick = [this] { previewStep(); };
}

SliceLane_StepSamplePanel::~SliceLane_StepSamplePanel()
{
    stopTimer (refreshTimer);
    stopTimer (clearTimer);
    // The buttons must let go of their look-and-feel objects before those can be destroyed; JUCE
    // asserts when a look dies while a component still refers to it.
    stepButton.setLookAndFeel (nullptr);
    previewButton.setLookAndFeel (nullptr);
}

// Recomputes the five property names from the track and step numbers. The methods that use the
// keys call this first, except makeDragDescription, which is const and relies on its caller.
void SliceLane_StepSamplePanel::rebuildKeys()
{
    namespace Step = StateKeys::Step;
    keys = { Step::sliceStart (trackIndex, stepIndex), Step::sliceEnd (trackIndex, stepIndex), Step::sliceUnit (trackIndex, stepIndex),
             Step::trimStart (trackIndex, stepIndex), Step::trimEnd (trackIndex, stepIndex) };
}

// The refresh runs even when the tree is not valid, so that a slot without a state shows as empty
// rather than keeping its former slice.
void SliceLane_StepSamplePanel::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    auto tree = stepTree();
    if (tree.isValid())
        StepBinding::bindButton (tree, StateKeys::Step::stepSwitch (trackIndex, stepIndex), StateKeys::Step::stepSwitchDefault != 0,
                                 stepButton);
    refreshFromTree();
}

// Resets the copies to the empty slot (-1 for both slice bounds, trim 0 to 1) and then overlays
// what the tree holds. A slice counts only when its unit and its start are not negative; otherwise
// the bounds stay at -1, which is the mark of emptiness tested throughout this class. The unit is
// not reset, so it must not be used alone to tell whether the slot is filled.
void SliceLane_StepSamplePanel::refreshFromTree()
{
    rebuildKeys();
    sliceStart = sliceEnd = -1.0f;
    trimStart = 0.0f;
    trimEnd = 1.0f;

    const auto tree = stepTree();
    if (tree.isValid())
    {
        auto number = [&tree] (const juce::Identifier& key, double fallback) { return (float) TreeRead::varNumber (tree, key, fallback); };
        const auto slp1 = number (keys.sliceStart, StateKeys::Step::sliceStartDefault),
                   slp2 = number (keys.sliceEnd, StateKeys::Step::sliceEndDefault);
        const auto a = number (keys.trimStart, StateKeys::Step::trimStartDefault),
                   b = number (keys.trimEnd, StateKeys::Step::trimEndDefault);
        // Goes through text so that the property reads the same whether the tree holds it as a
        // number or as a string.
        const auto slu = tree.getProperty (keys.sliceUnit, StateKeys::Step::sliceUnitDefault).toString().getIntValue();
        trimStart = a;
        // An end before its start is raised to the start, which gives a range of zero length
        // instead of a reversed one: trims of 0.6 and 0.4 become 0.6 and 0.6.
        trimEnd = juce::jmax (b, a);
        if (slu >= 0 && slp1 >= 0.0f)
        {
            sliceUnit = slu;
            sliceStart = slp1;
            sliceEnd = juce::jmax (slp2, slp1);
        }
    }
    repaint();
}

// Stores a slice record in the slot, as used by drops and pastes. The copies for drawing are
// updated even without a tree, but only a valid tree makes the change last. The writes pass no
// undo manager, so they are not recorded as undoable actions.
void SliceLane_StepSamplePanel::assignSlice (const StepSliceRecord& record)
{
    sliceUnit = record.sliceUnit;
    if (record.sliceStart >= 0.0f)
    {
        sliceStart = record.sliceStart;
        sliceEnd = juce::jmax (record.sliceEnd, record.sliceStart);
    }

    auto tree = stepTree();
    if (tree.isValid())
    {
        rebuildKeys();
        tree.setProperty (keys.sliceUnit, record.sliceUnit, nullptr);
        tree.setProperty (keys.sliceStart, (double) record.sliceStart, nullptr);
        tree.setProperty (keys.sliceEnd, (double) record.sliceEnd, nullptr);
        tree.setProperty (keys.trimStart, (double) record.trimStart, nullptr);
        tree.setProperty (keys.trimEnd, (double) record.trimEnd, nullptr);
        // The trims are read back from the tree instead of being taken from the record, so the
        // copies go through the same number reading and ordering as in refreshFromTree.
        const auto a = (float) TreeRead::varNumber (tree, keys.trimStart, StateKeys::Step::trimStartDefault);
        const auto b = (float) TreeRead::varNumber (tree, keys.trimEnd, StateKeys::Step::trimEndDefault);
        trimStart = a;
        trimEnd = juce::jmax (b, a);
    }
    repaint();
}

// Writes the defaults over all five slice properties and reloads the copies from them. The step's
// on/off switch is not touched, so callers that want it reset, such as resetLane, set it
// themselves.
void SliceLane_StepSamplePanel::clearStep()
{
    auto tree = stepTree();
    if (! tree.isValid())
        return;
    rebuildKeys();
    tree.setProperty (keys.sliceStart, StateKeys::Step::sliceStartDefault, nullptr);
    tree.setProperty (keys.sliceEnd, StateKeys::Step::sliceEndDefault, nullptr);
    tree.setProperty (keys.trimStart, StateKeys::Step::trimStartDefault, nullptr);
    tree.setProperty (keys.trimEnd, StateKeys::Step::trimEndDefault, nullptr);
    tree.setProperty (keys.sliceUnit, StateKeys::Step::sliceUnitDefault, nullptr);
    refreshFromTree();
}

void SliceLane_StepSamplePanel::previewStep()
{
    if (sliceUnit < 0 || sliceUnit > 7)
        return;
    // The trims are fractions of the slice, not of the whole sample. A slice from 0.25 to 0.75
    // with trims 0.5 and 1 plays from 0.25 + 0.5 x 0.5 = 0.5 to 0.75. An empty slot has both
    // bounds at -1, which gives a length of zero and so no preview.
    const auto start = sliceStart + trimStart * (sliceEnd - sliceStart);
    const auto end = sliceStart + trimEnd * (sliceEnd - sliceStart);
    if (juce::jmax (start, end) - start > 0.0f)
        services.previewSlice (sliceUnit, start, juce::jmax (start, end));
}

bool SliceLane_StepSamplePanel::showsSlice() const noexcept
{
    return ! (sliceStart < 0.0f && sliceEnd < 0.0f) && sliceUnit >= 0 && sliceUnit <= 7;
}

juce::Colour SliceLane_StepSamplePanel::waveformColour() const
{
    // A step that is switched off is drawn in grey whatever its unit. The unit is limited before
    // it indexes the colours because a record may carry -1.
    const auto base = stepButton.getToggleState()
                          ? slice_lane::towardsWhite (palette->unitColours[(size_t) juce::jlimit (0, 7, sliceUnit)], 0.7692308f)
                          : juce::Colour (0xff404040);
    return base.withAlpha (isEnabled() ? 1.0f : 0.25f);
}

// The preview button is enabled or disabled here according to whether the slot is empty, so code
// that changes the slice bounds must end with a repaint or the button will lag behind them.
void SliceLane_StepSamplePanel::paint (juce::Graphics& g)
{
    if (sliceStart < 0.0f && sliceEnd < 0.0f)
    {
        drawEmptyLabel (g);
        previewButton.setEnabled (false);
    }
    else
    {
        drawStepWaveform (g);
        previewButton.setEnabled (true);
    }
}

void SliceLane_StepSamplePanel::drawEmptyLabel (juce::Graphics& g)
{
    const auto colour = juce::Colour (0xff4a4a4a).withAlpha ((juce::uint8) (isEnabled() ? 255 : 102));
    juce::Font font ("SemiBold", 10.0f, juce::Font::bold);
    // Converts a size of 10 points into the height JUCE expects: with a factor of 0.8 the height
    // becomes 12.5. A missing typeface or a factor that is not positive counts as 1, which avoids
    // a division by zero.
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    font.setHeight (10.0f / (toPoints > 0.0f ? toPoints : 1.0f));
    g.setColour (colour);
    g.setFont (font);
    g.drawText ("Empty", slotArea.toNearestInt(), juce::Justification::centred, true);
}

void SliceLane_StepSamplePanel::drawStepWaveform (juce::Graphics& g)
{
    // A slot may name a unit that has no thumbnail yet, and it is then drawn as empty although its
    // slice is kept.
    if (sliceUnit < 0 || sliceUnit > 7 || thumbnails[(size_t) sliceUnit] == nullptr)
    {
        drawEmptyLabel (g);
        return;
    }
    auto& thumb = *thumbnails[(size_t) sliceUnit];
    const auto L = thumb.getTotalLength();
    const auto u = (double) (sliceStart + trimStart * (sliceEnd - sliceStart));
    const auto v = (double) (sliceStart + trimEnd * (sliceEnd - sliceStart));
    g.setColour (waveformColour());
    // The slice bounds are fractions of the sample, and the thumbnail wants seconds: with a length
    // of 2 s, 0.25 to 0.5 is drawn as 0.5 s to 1 s. The added 0.0001 keeps the time range from
    // being empty when start and end coincide.
    thumb.drawChannel (g, slotArea.toNearestInt(), u * L, juce::jmax (v * L, u * L + 0.0001), 0, 1.0f);
}

// Stacks the slot, the light and the buttons. A panel of 57 x 46 gets its slot from y = 2 to 31,
// its light at y = 32 and its buttons at y = 34. Of the inner width of 53, the right 35% (18
// pixels) is the preview's share, less a gap of 3, so the preview button is 15 wide at x = 40 and
// the step button 35 wide at x = 2.
void SliceLane_StepSamplePanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float top = juce::jmin (H, 2.0f);
    const float h1 = juce::jmax (H, 0.0f) - top;
    slotArea = { 2.0f, top, juce::jmax (W - 4.0f, 0.0f), h1 - juce::jmin (h1, 15.0f) };

    const int w = juce::jmax (getWidth() - 4, 0), h = getHeight();
    stepLed.setBounds (2, h - 14, w, 2);
    const int r = juce::jmin (w, (int) (w * 0.35));
    const int gap = juce::jmin (r, 3);
    previewButton.setBounds (2 + w - r + gap, h - 12, r - gap, 12);
    stepButton.setBounds (2, h - 12, w - r, 12);

    const auto frame = slotArea.reduced (0.5f);
    juce::Path p;
    // Only the two top corners are rounded. The radii are capped at half the frame so that a very
    // small slot still gives a valid outline.
    p.addRoundedRectangle (frame.getX(), frame.getY(), frame.getWidth(), frame.getHeight(), juce::jmin (2.0f, frame.getWidth() / 2.0f),
                           juce::jmin (2.0f, frame.getHeight() / 2.0f), true, true, false, false);
    juce::Path stroke;
    juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (stroke, p);
    frameOutline.setPath (stroke);
}

// The waveform and the "Empty" label read the enabled state while painting, but the preview
// button's colour and the frame's fill are stored values and have to be set again on each change.
void SliceLane_StepSamplePanel::enablementChanged()
{
    repaint();
    const bool on = isEnabled();
    previewButton.setColour (juce::TextButton::buttonColourId,
                             slice_lane::towardsWhite (palette->buttonOn, 0.9090909f).withAlpha ((juce::uint8) (on ? 255 : 64)));
    frameOutline.setFill (palette->stepCell.withAlpha (on ? 1.0f : 0.35f));
}

// Puts the work off to a timer instead of doing it inside the message. Starting a timer that is
// already running restarts it, so a burst of edit messages ends in a single refresh 10 ms after
// the last one.
void SliceLane_StepSamplePanel::handleCommandMessage (int commandId)
{
    if (commandId == PanelCommands::sliceEdited)
        startTimer (refreshTimer, 10);
    else if (commandId == PanelCommands::sliceMovedAway)
        startTimer (clearTimer, 100);
}

void SliceLane_StepSamplePanel::timerCallback (int timerId)
{
    // Stopping first makes both timers fire once per request; otherwise clearTimer would keep
    // emptying the slot.
    stopTimer (timerId);
    if (timerId == refreshTimer)
        refreshFromTree();
    else if (timerId == clearTimer)
        clearStep();
}

void SliceLane_StepSamplePanel::mouseEnter (const juce::MouseEvent&)
{
    if (! (sliceStart < 0.0f && sliceEnd < 0.0f))
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
}

void SliceLane_StepSamplePanel::mouseDown (const juce::MouseEvent& e)
{
    // The press as the event carries it: a quick click may be released before it is handled.
    if (e.mods.isRightButtonDown())
        showStepMenu();
    else if (! (sliceStart < 0.0f && sliceEnd < 0.0f))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

// Packs the slot as seven elements: the tag "slice2", the slot id, the unit, the slice start and
// end, and the trim start and end. readSlice2 depends on this count and order, so the two must
// change together. The values come from the tree as text, not from the float copies, and the keys
// must have been rebuilt beforehand.
juce::var SliceLane_StepSamplePanel::makeDragDescription() const
{
    const auto tree = stepTree();
    auto text = [&tree] (const juce::Identifier& key, const juce::var& fallback) { return tree.getProperty (key, fallback).toString(); };
    juce::Array<juce::var> d;
    d.add ("slice2");
    d.add (stepId);
    d.add (text (keys.sliceUnit, StateKeys::Step::sliceUnitDefault));
    d.add (text (keys.sliceStart, StateKeys::Step::sliceStartDefault));
    d.add (text (keys.sliceEnd, StateKeys::Step::sliceEndDefault));
    d.add (text (keys.trimStart, StateKeys::Step::trimStartDefault));
    d.add (text (keys.trimEnd, StateKeys::Step::trimEndDefault));
    return d;
}

// Called repeatedly while the mouse moves, so the test for an active drag is what keeps a single
// gesture from starting a second one. Empty slots and right-button drags start none.
void SliceLane_StepSamplePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (sliceStart < 0.0f && sliceEnd < 0.0f)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || e.mods.isRightButtonDown() || container->isDragAndDropActive())
        return;

    rebuildKeys();
    // The picture is taken a little inside the frame and cut to the panel, and it is faded to 60%
    // so that the slots beneath it stay visible.
    const auto area = slotArea.toNearestInt().reduced (2).getIntersection (getLocalBounds());
    juce::Image image;
    if (! area.isEmpty())
    {
        image = createComponentSnapshot (area, true, 1.0f);
        image.multiplyAllAlphas (0.6f);
    }
    container->startDragging (makeDragDescription(), this, juce::ScaledImage (image, 1.0), true);
}

void SliceLane_StepSamplePanel::mouseUp (const juce::MouseEvent&)
{
    // Ends a join gesture if one is in progress; commitOverlayJoins returns at once when the
    // overlay is not visible.
    if (auto* unit = findParentComponentOfClass<SliceLaneUnit>())
        unit->commitOverlayJoins();
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

namespace slice_lane
{
// A drag may be described by a plain string or by an array that begins with its tag; both yield
// the tag here.
static juce::String firstElementOf (const juce::var& description)
{
    return description.isArray() ? description[0].toString() : description.toString();
}

/** Whether a "slice2" description comes from the slot with this id. */
static bool isOwnDrag (const juce::var& description, const juce::String& stepId)
{
    return description.isArray() && description.size() > 1 && description[1].toString() == stepId;
}

// The character test comes first because getDoubleValue turns text it can't read into 0, which
// would pass for a real position. Empty text and words such as "nan" are refused, and the last
// test drops results that are not finite.
static bool readNumber (const juce::var& element, double& out)
{
    const auto t = element.toString().trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    out = t.getDoubleValue();
    return std::isfinite (out);
}

/** The slice a "slice2" description carries: seven texts, a unit -1..7 and four numbers. */
static bool readSlice2 (const juce::var& d, StepSliceRecord& r)
{
    if (! d.isArray() || d.size() != 7 || d[0].toString() != "slice2")
        return false;
    double unit = 0, s1 = 0, s2 = 0, a = 0, b = 0;
    if (! (readNumber (d[2], unit) && readNumber (d[3], s1) && readNumber (d[4], s2) && readNumber (d[5], a) && readNumber (d[6], b)))
        return false;
    // The range and whole-number tests come before the cast to int, so a unit of 2.5 or 8 is
    // refused rather than truncated or used as an index.
    if (unit < -1.0 || unit > 7.0 || unit != std::floor (unit))
        return false;
    // The record's fields run opposite to the description: unit, trim end, trim start, slice end,
    // slice start. This is positional, so reordering the struct would silently swap values here
    // and in applyDroppedSlice.
    r = { (int) unit, (float) b, (float) a, (float) s2, (float) s1 };
    return true;
}
}

bool SliceLane_StepSamplePanel::isInterestedInDragSource (const SourceDetails& details)
{
    // Its own drag first: a slot beyond the lane's length (disabled, and so accepting anything)
    // must not take its own slice and then empty itself as the source of a move.
    if (slice_lane::isOwnDrag (details.description, stepId) || details.sourceComponent.get() == this)
        return false;
    // A disabled slot reports interest in whatever is dragged over it; the tag is examined again
    // in itemDropped, which writes nothing for an unknown one.
    if (! isEnabled())
        return true;
    const auto first = slice_lane::firstElementOf (details.description);
    return first == "slice" || first == "slice2";
}

void SliceLane_StepSamplePanel::itemDragEnter (const SourceDetails&)
{
    frameOutline.setFill (juce::Colour (0xffffffff));
}

void SliceLane_StepSamplePanel::itemDragExit (const SourceDetails&)
{
    frameOutline.setFill (juce::Colour (0xff2d2e2f));
}

void SliceLane_StepSamplePanel::itemDropped (const SourceDetails& details)
{
    // The modifiers are read as the drop happens, not when the drag began: Ctrl held at release
    // duplicates the slice, and without it the slice moves.
    const auto mods = StepModifierSource::current();
    auto* source = details.sourceComponent.get();
    if (source == nullptr || source == this || slice_lane::isOwnDrag (details.description, stepId))
        return;

    // A drag that a state restore overtook writes nothing, here or at its source.
    if (services.refusesDrop())
    {
        frameOutline.setFill (juce::Colour (0xff2d2e2f));
        repaint();
        return;
    }

    const auto first = slice_lane::firstElementOf (details.description);
    bool written = false;
    if (first == "slice")
    {
        // A slice from outside the steps is taken only with a valid tree, since assignSlice would
        // otherwise change the display without storing anything.
        if (stepTree().isValid())
            written = applyDroppedSlice (details, false);
    }
    else if (first == "slice2")
    {
        written = applyDroppedSlice (details, true);
    }

    // The source of a move is emptied only once its slice is here: a drop that wrote nothing (a
    // damaged description, no step tree) leaves it as it was.
    if (written && ! mods.isCtrlDown())
        source->postCommandMessage (PanelCommands::sliceMovedAway);
}

// Turns the dragged data into a record and assigns it. The return value says whether the slice
// reached the tree, and itemDropped relies on it before it tells the source to empty itself.
bool SliceLane_StepSamplePanel::applyDroppedSlice (const SourceDetails& details, bool fromStep)
{
    bool written = false;
    if (fromStep)
    {
        StepSliceRecord r;
        if (stepTree().isValid() && slice_lane::readSlice2 (details.description, r))
        {
            assignSlice (r);
            written = true;
        }
    }
    else if (auto* source = details.sourceComponent.get())
    {
        // For a "slice" drag the values are properties of the dragged component, not part of the
        // description. Missing ones fall back to unit 0 and the whole range from 0 to 1.
        const auto& p = source->getProperties();
        const auto unit = (int) p.getWithDefault ("slu", 0);
        const auto s1 = (float) (double) p.getWithDefault ("slp1", 0.0);
        const auto s2 = (float) (double) p.getWithDefault ("slp2", 1.0);
        // A new slice always starts untrimmed.
        assignSlice ({ unit, 1.0f, 0.0f, s2, s1 });
        written = stepTree().isValid();
    }

    // A grid page above the slot focuses its track; the step editor has none.
    if (auto* page = findParentComponentOfClass<GridPageLink>())
        page->setFocusedTrack (trackIndex);
    // The highlight set on entering has to be removed here as well, because JUCE sends no drag
    // exit to the target that receives the drop.
    frameOutline.setFill (juce::Colour (0xff2d2e2f));
    if (auto* lane = findParentComponentOfClass<StepMode_SliceLane>())
        lane->followEditMode (trackIndex);
    repaint();
    return written;
}

void SliceLane_StepSamplePanel::showStepMenu()
{
    auto* editor = services.getCalloutParent();
    if (editor == nullptr)
        return;
    // The menu is scaled to the editor, whose child it becomes: an editor of 1000 x 600 gives a
    // minimum width of 80 and items 12 high.
    const int W = editor->getWidth(), H = editor->getHeight();

    juce::PopupMenu menu;
    menu.addItem (menuCut, "Cut");
    menu.addItem (menuCopy, "Copy");
    menu.addItem (menuPaste, "Paste");
    menu.addItem (menuClear, "Clear");
    menu.addItem (menuEditStartEnd, "Edit Start/End");

    const auto options = juce::PopupMenu::Options()
                             .withMinimumWidth ((int) (W * 0.08))
                             .withStandardItemHeight ((int) (H * 0.02))
                             .withMaximumNumColumns (16)
                             .withParentComponent (editor)
                             .withTargetComponent (this);
    // The slot may be gone when the choice arrives (the host closed the editor meanwhile).
    juce::Component::SafePointer<SliceLane_StepSamplePanel> safe (this);
    menu.showMenuAsync (options,
                        [safe] (int id)
                        {
                            if (auto* slot = safe.getComponent())
                                slot->menuItemChosen (id);
                        });
}

// Acts on the menu's choice. A dismissed menu reports 0, which falls to the default case and does
// nothing.
void SliceLane_StepSamplePanel::menuItemChosen (int id)
{
    switch (id)
    {
        case menuCut:
            // The copy must come before the clear, since it reads the values from the tree that
            // clearStep overwrites.
            copyToClipboard();
            clearStep();
            break;
        case menuCopy: copyToClipboard(); break;
        case menuPaste:
            if (auto* lane = findParentComponentOfClass<StepMode_SliceLane>())
            {
                lane->pasteClipboardToStep (trackIndex, juce::jlimit (0, 15, stepIndex));
                lane->followEditMode (trackIndex);
            }
            break;
        case menuClear: clearStep(); break;
        case menuEditStartEnd: openSampleEditor(); break;
        default: break;
    }
}

// Copies the stored values rather than the ordered copies used for drawing. The clipboard belongs
// to the lane, so a step copied in one track can be pasted into another. Copying an empty step
// puts the defaults on the clipboard.
void SliceLane_StepSamplePanel::copyToClipboard()
{
    auto* lane = findParentComponentOfClass<StepMode_SliceLane>();
    const auto tree = stepTree();
    if (lane == nullptr || ! tree.isValid())
        return;
    rebuildKeys();
    auto number = [&tree] (const juce::Identifier& key, double fallback) { return (float) TreeRead::varNumber (tree, key, fallback); };
    lane->clipboard.sliceStart = number (keys.sliceStart, StateKeys::Step::sliceStartDefault);
    lane->clipboard.sliceEnd = number (keys.sliceEnd, StateKeys::Step::sliceEndDefault);
    lane->clipboard.trimStart = number (keys.trimStart, StateKeys::Step::trimStartDefault);
    lane->clipboard.trimEnd = number (keys.trimEnd, StateKeys::Step::trimEndDefault);
    lane->clipboard.sliceUnit = tree.getProperty (keys.sliceUnit, StateKeys::Step::sliceUnitDefault).toString().getIntValue();
}

void SliceLane_StepSamplePanel::openSampleEditor()
{
    auto* editor = services.getCalloutParent();
    if (editor == nullptr)
        return;
    const int W = editor->getWidth(), H = editor->getHeight();
    auto content = lanePanels.createSampleEditor (this, trackIndex, stateTree, thumbnails, 1, stepIndex);
    // The content needs its size before the launch because the call-out box fits itself around it.
    // Ownership passes to the box with the move, so the content must not be touched afterwards.
    content->setSize ((int) (W * 0.8), (int) (H * 0.18));
    const auto area = editor->getLocalArea (this, getLocalBounds());
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), area, editor);
    box.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff101010));
    box.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff757575));
}

//==================================================================================================
SliceLaneUnit::SliceLaneUnit (EditorServices& editorServices, const LanePanelFactory& lanePanels)
    : LanePanelBase (&editorServices.getMasterData()), services (editorServices)
{
    auto& parameters = services.getParameters();
    compactMenu = true;

    addAndMakeVisible (labelBackground);
    labelBackground.setFill (palette->stepCell);
    addAndMakeVisible (tabShape);
    tabShape.setFill (palette->stepCell.brighter (0.1f));
    addAndMakeVisible (editHighlight);
    editHighlight.setFill (juce::Colour (0xfffff461));
    addAndMakeVisible (labelText);
    labelText.setFill (juce::Colour (0xffc0c0c0));
    labelText.addMouseListener (this, false);
    labelText.setInterceptsMouseClicks (false, false);

    for (int k = 0; k < 16; ++k)
    {
        stepPanels[(size_t) k] = std::make_unique<SliceLane_StepSamplePanel> (k, services, lanePanels);
        addAndMakeVisible (*stepPanels[(size_t) k]);
    }
    // Added after the slots so that it is drawn above them, and hidden at first, because its
    // visibility is what commitOverlayJoins takes as a sign that a join is in progress.
    addChildComponent (overlay);

    setUpDiceButton();
    readJoinFlags();

    setUpHeaderButton (editButton, "E");
    editButton.setLookAndFeel (&editLook.get());
    editButton.onColourBase = palette->buttonOn;
    editButton.offColourBase = palette->buttonOff;
    editButton.onFadeAmount = 0.6f;
    editButton.offFadeAmount = 0.15f;
    editButton.setClickingTogglesState (true);
    editButton.getProperties().set ("scale", 0.98);
    editButton.getProperties().set ("svgname", "E");
    editButton.setTooltip ("Opens parameter edit panel of this track");
    editButton.onClick = [this] { editButtonClicked(); };

    const char* tips[] = { "Mute", "Solo" };
    const char fields[] = { 'a', 'b' };
    // Mute and solo are attached to host parameters, whereas the edit switch, step size, direction
    // and divide are bound to the state tree in setStateTree. The field letter picks the
    // parameter, so the order of the letters must match that of the buttons and tips.
    for (size_t i = 0; i < 2; ++i)
    {
        auto& b = muteSoloButtons[i];
        setUpHeaderButton (b, i == 0 ? "M" : "S");
        b.onColourBase = palette->buttonOn;
        b.offColourBase = palette->buttonOff;
        b.onFadeAmount = 0.6f;
        b.offFadeAmount = 0.15f;
        b.setClickingTogglesState (true);
        b.getProperties().set (ZvStyle::fontsizeKey, 0.9);
        b.setTooltip (tips[i]);
        paramAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            parameters, StateKeys::Param::trackSetting (trackIndex, fields[i]), b);
    }

    diceButton.getProperties().set ("svgname", "menu3");
    diceButton.getProperties().set ("scale", 0.8);
    diceButton.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff.brighter (0.1f));
    diceButton.setTooltip ("Opens track menu");

    addAndMakeVisible (stepSizeBox);
    stepSizeBox.setName ("Step Size");
    stepSizeBox.setLookAndFeel (&sizeBoxLook.get());
    stepSizeBox.setTooltip ("Sets the step size of this track");
    stepSizeBox.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    for (auto [key, value] : { std::pair<const char*, double> { "barflag", 0 },
                               { "dispbipolar", 0 },
                               { "maxval", 1.0 },
                               { "outline", 1 },
                               { "fontsize", 0.9 } })
        stepSizeBox.getProperties().set (key, value);
    stepSizeBox.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    stepSizeBox.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    stepSizeBox.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd5d5d5));
    stepSizeBox.setColour (juce::Slider::thumbColourId, juce::Colour (0xffdcdcdc).withAlpha (0.15f));
    stepSizeBox.setColour (juce::Slider::trackColourId, juce::Colour (0xff707070));
    stepSizeBox.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff606060));
    stepSizeBox.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xffa0a0a0));
    stepSizeBox.setRange (0.0, 15.0, 1.0);
    stepSizeBox.setValue (15.0, juce::dontSendNotification);
    // The slider holds the index of the last step, 0 to 15, and shows it as a count: 15 reads
    // "16".
    stepSizeBox.textFromValueFunction = [] (double v) { return juce::String ((int) v + 1); };
    stepSizeBox.onValueChange = [this] { applyStepLength(); };

    setUpMenu (directionMenu, "Selects the running direction", menuLook2.get());
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected".
    int id = 1;
    for (auto* text : { ">", "<", "><1", "><2", "?1", "?2" })
        directionMenu.addItem (text, id++);
    setUpMenu (divideMenu, "Selects the clock divide factor", menuLook3.get());
    id = 1;
    for (auto* text : { "1/1", "1/2", "1/4", "1/8" })
        divideMenu.addItem (text, id++);

    // A member timer rather than a pending callback: it dies with the panel.
    startTimer (settleTimer, 500);
    editHighlight.setVisible (false);
    startTimer (editHighlightTimer, 200);
}

// Handles the settle timer here and hands the other ids to the base class, whose own timers would
// get no callback without this forwarding.
void SliceLaneUnit::timerCallback (int timerId)
{
    if (timerId != settleTimer)
    {
        LanePanelBase::timerCallback (timerId);
        return;
    }
    // Half a second after construction the panel has its final size: lay it out again and open
    // the track editor if its button is on.
    stopTimer (settleTimer);
    resized();
    if (editButton.getToggleState())
        editButtonClicked();
}

SliceLaneUnit::~SliceLaneUnit()
{
    stopTimer (menuButtonTimer);
    stopTimer (editHighlightTimer);
    // The attachments refer to the buttons, so they are released explicitly before the members are
    // torn down.
    paramAttachments = {};
    for (juce::Component* c : std::initializer_list<juce::Component*> { &diceButton, &editButton, &muteButton, &soloButton, &stepSizeBox,
                                                                        &directionMenu, &divideMenu })
        c->setLookAndFeel (nullptr);
}

// Gives a header button the common style. Callers override single settings afterwards, such as the
// edit button's look and the font size of mute and solo, so this must be called first.
void SliceLaneUnit::setUpHeaderButton (AniButton& b, const juce::String& text)
{
    addAndMakeVisible (b);
    b.setButtonText (text);
    b.setLookAndFeel (&flatButtonLook.get());
    b.getProperties().set (ZvStyle::fontsizeKey, 0.79);
    b.getProperties().set (ZvStyle::fontfaceKey, "Medium");
    b.getProperties().set ("corner", 2.0);
    b.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    b.setColour (juce::TextButton::buttonColourId, palette->buttonOff);
    b.setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
    b.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
}

void SliceLaneUnit::setUpMenu (AniCombo& menu, const juce::String& tooltip, ZvCLAF_Base& menuLook)
{
    addAndMakeVisible (menu);
    menu.setTooltip (tooltip);
    menu.getProperties().set (ZvStyle::fontsizeKey, 0.75);
    menu.getProperties().set ("arrowsize", 0.09);
    menu.setLookAndFeel (&menuLook);
    const auto background = palette->buttonOff.brighter (0.05f);
    menu.setColour (juce::ComboBox::backgroundColourId, background);
    menu.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff4a4a4a));
    menu.setColour (juce::ComboBox::textColourId, juce::Colour (0xffe0e0e0));
    menu.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff999999));
    menu.backgroundBase = background;
    menu.fadeAmount = 0.09f;
}

void SliceLaneUnit::editButtonClicked()
{
    // The state reaches the tree through the binding; opening the track's editor is not part of
    // this edition.
    if (auto* lane = findParentComponentOfClass<StepMode_SliceLane>())
        juce::ignoreUnused (lane, editButton.getToggleState());
}

// Binds the header controls to the new tree, passes the tree on to the slots and finally enables
// the slots according to the step size that the binding has brought in.
void SliceLaneUnit::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    auto tree = stepTree();
    if (tree.isValid())
    {
        using namespace StateKeys::Track;
        StepBinding::bindButton (tree, editSwitch (trackIndex), false, editButton);
        StepBinding::bindSlider (tree, lastStep (trackIndex), lastStepDefault, { 0.0, 15.0, 1.0, 1.0 }, stepSizeBox);
        StepBinding::bindComboBox (tree, direction (trackIndex), directionDefault, directionMenu);
        StepBinding::bindComboBox (tree, divide (trackIndex), divideDefault, divideMenu);
    }
    for (auto& panel : stepPanels)
        panel->setStateTree (root);
    if (editButton.getToggleState())
        editButtonClicked();
    applyStepLength();
}

void SliceLaneUnit::applyStepLength()
{
    // The slider value is an index, so 7 means a length of 8 and enables slots 0 to 7. Slots
    // beyond the length keep their slices and are merely disabled.
    const int length = (int) stepSizeBox.getValue() + 1;
    for (int k = 0; k < 16; ++k)
    {
        auto& panel = *stepPanels[(size_t) k];
        const bool enable = k < length;
        if (panel.isEnabled() != enable)
            panel.setEnabled (enable);
    }
}

void SliceLaneUnit::applyMenuAction (int action)
{
    if (action != laneShiftLeft && action != laneShiftRight)
        return;
    // The action number itself supplies the shift amount, as action - 2, so renumbering the two
    // shift actions would change how far and which way the steps move.
    services.rotateUnitSteps (trackIndex, action - 2);
    if (auto* main = findParentComponentOfClass<StepMode_MainPanel>())
        main->shiftLanes (action - 2);
}

void SliceLaneUnit::resetLane()
{
    auto tree = stepTree();
    if (! tree.isValid())
        return;

    // The lock is read by step alone, without a track number, so one lock protects that step in
    // whichever unit is reset. The flags are gathered up front because the services call at the
    // end needs them as one array.
    std::array<juce::uint8, 16> locks {};
    for (int k = 0; k < 16; ++k)
        locks[(size_t) k] = TreeRead::varInt (tree, StateKeys::Step::lock (k), StateKeys::Step::lockDefault) > 0 ? 1 : 0;

    for (int k = 0; k < 16; ++k)
    {
        if (locks[(size_t) k] != 0)
            continue;
        auto& panel = *stepPanels[(size_t) k];
        // clearStep leaves the step switch alone, so it is turned back on separately. Locked steps
        // were skipped above and keep both slice and switch.
        panel.clearStep();
        panel.stepButton.setToggleState (true, juce::dontSendNotification);
    }

    services.clearUnsetSteps (trackIndex, locks.data());
}

// Called on each poll. litStep remembers the lit step, or -1 for none, so that a light is changed
// only when the position moves. Without the early return for an unchanged step, the light would be
// switched on and off again at every poll and never fade out.
void SliceLaneUnit::updatePlayingStep (bool patternShown)
{
    auto led = [this] (int step, bool on) { stepPanels[(size_t) juce::jmin (step, 15)]->setLedOn (on); };

    if (! patternShown)
    {
        if (litStep >= 0)
            led (litStep, false);
        litStep = -1;
        return;
    }

    const int c = masterData != nullptr ? masterData->stepData.currentStep[juce::jlimit (0, 4, trackIndex)].get() : -1;
    if (c == litStep)
        return;
    // When playback moves from step 3 to step 4, light 4 comes on at once while light 3 starts to
    // fade. A position of -1 lights nothing and only fades the old step.
    if (c >= 0)
        led (c, true);
    if (litStep >= 0)
        led (litStep, false);
    litStep = c;
}

void SliceLaneUnit::writeJoinFlags()
{
    auto tree = stepTree();
    if (! tree.isValid())
        return;
    for (int k = 0; k < 16; ++k)
        tree.setProperty (StateKeys::Step::join (trackIndex, k), joins[(size_t) k], nullptr);
}

void SliceLaneUnit::readJoinFlags()
{
    const auto tree = stepTree();
    for (int k = 0; k < 16; ++k)
        joins[(size_t) k] = TreeRead::varInt (tree, StateKeys::Step::join (trackIndex, k), 0) > 0;
}

// Replaces the run of joined steps that begins at overlayStart with the run drawn by the overlay.
// Flag k ties step k to step k + 1. With flags 4 and 5 set, steps 4 to 6 are one slot; an overlay
// at 4 with a join count of 1 clears both flags and sets only flag 4, so steps 4 and 5 stay joined
// and step 6 stands alone again.
void SliceLaneUnit::commitOverlayJoins()
{
    if (! overlay.isVisible())
        return;
    // The old run must be cleared before the new one is set, or shortening a joined slot would
    // leave its tail attached. The loop ends at flag 14, the last one with a following step.
    for (int i = 0; i < 15 - overlayStart && joins[(size_t) (overlayStart + i)]; ++i)
        joins[(size_t) (overlayStart + i)] = false;
    for (int i = 0; i < overlayJoinCount && overlayStart + i < 16; ++i)
        joins[(size_t) (overlayStart + i)] = true;
    writeJoinFlags();
    resized();
}

void SliceLaneUnit::refreshSteps()
{
    for (auto& panel : stepPanels)
        panel->refreshFromTree();
    applyStepLength();
}

void SliceLaneUnit::repaintSteps()
{
    for (auto& panel : stepPanels)
        panel->repaint();
}

void SliceLaneUnit::pasteStepRecord (const StepSliceRecord& record, int step)
{
    stepPanels[(size_t) juce::jlimit (0, 15, step)]->assignSlice (record);
}

void SliceLaneUnit::mouseDown (const juce::MouseEvent& e)
{
    // Converts the position into this unit's coordinates, since an event delivered through a child
    // would be relative to that child. Clicking the track number can only turn the edit switch on,
    // not off.
    const auto pos = e.getEventRelativeTo (this).getPosition();
    if (titleArea.contains (pos) && ! editButton.getToggleState())
        editButton.setToggleState (true, juce::sendNotification);
}

void SliceLaneUnit::resized()
{
    auto clamp = [] (int v) { return juce::jmax (v, 0); };
    const int W = getWidth(), H = getHeight();
    // The steps take up to 928 pixels, which is 16 x 58, and the header gets what is left. A width
    // of 1100 gives 1094 inside the margins, a header of 166 and a step area that starts at x =
    // 169. The clamp turns sizes that would be negative in a small window into 0.
    const int innerW = clamp (W - 6);
    const int stepW = juce::jmin (innerW, 928);
    const int hw = innerW - stepW;
    const int stepAreaX = 3 + hw;

    const int tw = clamp (juce::jmin (18, hw - 2));
    juce::Path tab;
    tab.addRoundedRectangle (3.0f, 2.0f, (float) tw, (float) clamp (H - 4), 2.0f, 2.0f, true, false, true, false);
    tabShape.setPath (tab);
    const int rem = clamp (hw - 2 - tw);
    juce::Path body;
    body.addRectangle ((float) (3 + tw), 2.0f, (float) rem, (float) clamp (H - 4));
    labelBackground.setPath (body);

    // Divides the height between the two header rows: a height of 46 gives a lower row of (int)
    // 19.74 + 1 = 20 pixels.
    const int t = juce::jmin (H - 4, (int) ((H - 4) * 0.47) + 1);
    const int s = clamp (juce::jmin (H - 8, tw - 1));
    diceButton.setBounds (4, H - 4 - s, clamp (tw - 1), s);

    const int th0 = clamp (H - 8 - s);
    const int th = th0 - juce::jmin (th0, 2);
    labelText.setPath (stepLaneTextPath (juce::String (trackIndex + 1), "SemiBold", 11.0f,
                                         { 3.5f, 4.0f, (float) clamp (tw - 1), (float) th }, juce::Justification::centredTop));
    titleArea = { 4, 4, clamp (tw - 1), th };

    const int g = clamp (juce::jmin (rem - 4, 2));
    const int Rx = 3 + tw + 2 + g, Rw = clamp ((rem - 4) - g), Rh = clamp (H - 8 - t);
    // The upper row is cut into thirds, and the step size box takes the rounding remainder: a
    // width of 140 gives 46, 46 and 48. The mute and solo buttons reuse the second column's width
    // below.
    const int third = juce::jmin (Rw, (int) (Rw * 0.333333)), second = juce::jmin (Rw - third, third);
    auto place = [&clamp] (juce::Component& c, int x, int y, int w, int h) { c.setBounds (x, y, clamp (w), clamp (h)); };
    place (directionMenu, Rx + 2, 6, third - 4, Rh - 3);
    place (divideMenu, Rx + third + 2, 6, second - 4, Rh - 3);
    place (stepSizeBox, Rx + third + second + 2, 6, Rw - third - second - 4, Rh - 3);

    const int c2 = juce::jmin (rem - second, second), c3 = juce::jmin (rem - second - c2, second);
    place (muteButton, Rx + second + 2, H + 1 - t, c2 - 4, t - 5);
    place (soloButton, Rx + second + c2 + 2, H + 1 - t, c3 - 4, t - 5);

    // The list is rebuilt from nothing and gets one entry for each visible slot, in step order;
    // the second loop below depends on that pairing.
    panelBounds.clearQuick();
    for (int k = 0; k < 16; ++k)
    {
        auto& panel = *stepPanels[(size_t) k];
        // A step that its predecessor is joined to has no slot of its own; the first step of the
        // run covers it.
        if (k >= 1 && joins[(size_t) (k - 1)])
        {
            panel.setVisible (false);
            continue;
        }
        panel.setVisible (true);
        int n = 0;
        // Counts the steps joined after this one. With flags 4 and 5 set, n is 2 and slot 4 spans
        // 58 x 3 = 174 pixels. The limit of 14 keeps a flag on the last step from extending the
        // slot past the lane.
        while (k + n <= 14 && joins[(size_t) (k + n)])
            ++n;
        panelBounds.add ({ stepAreaX + 58 * k, 0, 58 * (1 + n), H });
    }
    int i = 0;
    for (auto& panel : stepPanels)
        if (panel->isVisible())
        {
            // The index advances only for visible slots, in the same order as they were added
            // above. Starting one pixel in and being one pixel narrower leaves a gap between
            // neighbours, so a single slot is 57 wide.
            const auto r = panelBounds[i++];
            panel->setBounds (r.getX() + 1, 0, r.getWidth() - 1, H);
        }
}

//==================================================================================================
StepMode_SliceLane::StepMode_SliceLane (EditorServices& services, const LanePanelFactory& lanePanels)
    : masterData (&services.getMasterData()), thumbnails (services.getThumbnails())
{
    for (auto& unit : units)
    {
        unit = std::make_unique<SliceLaneUnit> (services, lanePanels);
        addAndMakeVisible (*unit);
    }
    // Entries of the thumbnail array may be null, both here and when the listener is removed.
    for (auto& t : thumbnails)
        if (t != nullptr)
            t->addChangeListener (this);
    startTimer (watchTimer, 500);
}

StepMode_SliceLane::~StepMode_SliceLane()
{
    stopTimer (pollTimer);
    stopTimer (watchTimer);
    // The lane must be taken off the listener lists, or a thumbnail that outlives it would call a
    // destroyed object.
    for (auto& t : thumbnails)
        if (t != nullptr)
            t->removeChangeListener (this);
}

void StepMode_SliceLane::resized()
{
    int y = 0, H = getHeight();
    for (auto& unit : units)
    {
        // Each unit takes a band of 50 pixels with a margin of 2 above and below, so the second
        // one lies at y = 52 and is 46 high. Once the height runs out, the remaining units shrink
        // to nothing instead of getting a negative size.
        const int h = juce::jmin (H, 50);
        unit->setBounds (0, y + 2, juce::jmax (getWidth(), 0), juce::jmax (h - 4, 0));
        y += h;
        H -= h;
    }
}

// The slow watch starts and stops the fast poll, so a hidden lane costs only two checks a second.
// After the lane appears, the playing light may take up to half a second to start following.
void StepMode_SliceLane::timerCallback (int timerId)
{
    if (timerId == pollTimer)
    {
        const bool shown = masterData != nullptr && masterData->stepData.shownPattern.get();
        for (auto& unit : units)
            unit->updatePlayingStep (shown);
    }
    else if (timerId == watchTimer)
    {
        const bool showing = isShowing();
        if (showing && ! isTimerRunning (pollTimer))
            startTimer (pollTimer, 45);
        else if (! showing && isTimerRunning (pollTimer))
            stopTimer (pollTimer);
    }
}

void StepMode_SliceLane::setStateTree (juce::ValueTree root)
{
    for (auto& unit : units)
        unit->setStateTree (root);
}

void StepMode_SliceLane::refreshAll()
{
    for (auto& unit : units)
        unit->refreshSteps();
}

// Reloads only the slices, whereas refreshAll also applies the step length again.
void StepMode_SliceLane::refreshStepPanels()
{
    for (auto& unit : units)
        for (auto& panel : unit->stepPanels)
            panel->refreshFromTree();
}

void StepMode_SliceLane::repaintStepPanels()
{
    for (auto& unit : units)
        unit->repaintSteps();
}

void StepMode_SliceLane::switchEditOff()
{
    // Sent without notification, so the click handlers of the edit buttons do not run.
    for (auto& unit : units)
        unit->editButton.setToggleState (false, juce::dontSendNotification);
}

void StepMode_SliceLane::pasteClipboardToStep (int unit, int step)
{
    // An unknown unit is ignored here, while a step out of range is limited to 0 to 15 further
    // down in pasteStepRecord.
    if (unit >= 0 && unit < (int) units.size())
        units[(size_t) unit]->pasteStepRecord (clipboard, step);
}

// Keeps track editing on the track just worked on: if another unit's edit button is on when a
// slice is dropped or pasted into this one, this unit's button is switched on too. When no other
// unit is in edit mode, nothing changes, so a drop does not start editing by itself.
void StepMode_SliceLane::followEditMode (int unit)
{
    if (unit < 0 || unit >= (int) units.size())
        return;
    for (int i = 0; i < (int) units.size(); ++i)
        if (i != unit && units[(size_t) i]->editButton.getToggleState())
        {
            units[(size_t) unit]->editButton.setToggleState (true, juce::dontSendNotification);
            return;
        }
}
