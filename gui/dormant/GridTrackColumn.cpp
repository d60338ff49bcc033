/*
 * Lays out, paints and wires one settings row per grid track, with the state tree as the shared
 * store. The root travels down from the column to each row and on to its sample slot; user actions
 * travel back up through the GridPageLink found among the parents, and are skipped when there is
 * none. Tree writes here pass no undo manager. Rows bind their controls to the node of one
 * pattern, so bindAllUnits has to run again after the current pattern changes. Pop-up windows can
 * outlive the row that opened them, so they reach it through SafePointers.
 */
#include "gui/dormant/GridTrackColumn.h"

#include "gui/kit/EditorServices.h"
#include "gui/kit/GridPageLink.h"
#include "gui/step/StepKit.h"
#include "model/StateKeys.h"
#include "model/TreeRead.h"

namespace grid_track_column
{
static int nearest (float v)
{
    return juce::roundToInt (v);
}

// Position and size are rounded separately, so a right edge can land a pixel away from the rounded
// sum: x 0.4 with width 10.4 gives 0 and 10, although the exact edge is 10.8. Negative sizes
// become 0, which lets the layout code run on rows that are too small.
static juce::Rectangle<int> nearest (float x, float y, float w, float h)
{
    return { nearest (x), nearest (y), juce::jmax (0, nearest (w)), juce::jmax (0, nearest (h)) };
}

/** The grid track settings node of `track` under `root`. */
static juce::ValueTree settingsNode (const juce::ValueTree& root, int track)
{
    using namespace StateKeys;
    // A missing link anywhere in the chain yields an invalid tree rather than a crash, because
    // getChildWithName on an invalid tree returns another invalid one. Nothing is created here, so
    // writers check isValid() first.
    return root.getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings).getChildWithName (Node::gridTrack (track));
}

static const juce::Colour slotOutline { 0xff454545 };
}

namespace gtc = grid_track_column;

//==================================================================================================
GridTrkUnitSamplePanel::GridTrkUnitSamplePanel (int track, EditorServices* s)
    : trackIndex (juce::jlimit (0, 15, track)), services (s), slicePrefix (StateKeys::Grid::slicePrefix (trackIndex)),
      rangePrefix (StateKeys::Grid::rangePrefix (trackIndex))
{
    addAndMakeVisible (outline);
    outline.setFill (gtc::slotOutline);
    // Added hidden: the icon appears only while the pointer is over a slot that holds a slice.
    addChildComponent (icon);
    icon.setFill (juce::Colour (0xffd0d0d0));
    label.setLookAndFeel (&look.get());
}

GridTrkUnitSamplePanel::~GridTrkUnitSamplePanel()
{
    // An open confirmation goes with the slot; its answer (0, posted later) then finds no slot.
    confirmWindow.reset();
    // The look is shared with other components, so the label lets go of it before the members are
    // destroyed.
    label.setLookAndFeel (nullptr);
}

juce::ValueTree GridTrkUnitSamplePanel::trackNode() const
{
    return gtc::settingsNode (root, trackIndex);
}

// showStoredSlice runs only from here. A slice written into the tree by other code shows after the
// next call of this method, whereas applySlice updates the fields itself.
void GridTrkUnitSamplePanel::setStateTree (juce::ValueTree r)
{
    root = r;
    showStoredSlice();
}

void GridTrkUnitSamplePanel::showStoredSlice()
{
    const auto node = trackNode();
    const int unit = TreeRead::varInt (node, StateKeys::Grid::sliceUnit (trackIndex), StateKeys::Grid::sliceUnitDefault);
    // Start and end are fractions of the waveform's length, and -1 stands for no slice. An end
    // before the start is raised to the start, so a stored 0.6 and 0.2 shows as the empty stretch
    // 0.6..0.6 instead of running backwards.
    const auto start = (float) TreeRead::varNumber (node, StateKeys::Grid::sliceStart (trackIndex), -1.0);
    const auto end = (float) TreeRead::varNumber (node, StateKeys::Grid::sliceEnd (trackIndex), -1.0);
    // A stored slicer unit outside 0..7 shows no slice (there are eight waveforms and colours).
    if (unit >= 0 && unit < 8 && start >= 0.0f && juce::jmax (start, end) >= 0.0f)
    {
        unitIndex = unit;
        sliceStart = start;
        sliceEnd = juce::jmax (start, end);
    }
    else
    {
        // Both ends go negative together, which is what paint tests for "Empty". unitIndex keeps
        // its old value, because drawSlice is not reached in this state.
        sliceStart = sliceEnd = -1.0f;
    }
    repaint();
}

juce::Path GridTrkUnitSamplePanel::speakerIcon()
{
    juce::Path p;
    p.addRectangle (5.0f, 15.0f, 7.0f, 10.0f);
    p.startNewSubPath (12.0f, 15.0f);
    p.lineTo (21.0f, 7.0f);
    p.lineTo (21.0f, 33.0f);
    p.lineTo (12.0f, 25.0f);
    p.closeSubPath();
    juce::Path strokes;
    strokes.startNewSubPath (26.0f, 17.0f);
    strokes.quadraticTo (28.5f, 20.0f, 26.0f, 23.0f);
    strokes.startNewSubPath (30.0f, 13.0f);
    strokes.quadraticTo (34.5f, 20.0f, 30.0f, 27.0f);
    strokes.startNewSubPath (34.0f, 9.0f);
    strokes.quadraticTo (40.0f, 20.0f, 34.0f, 31.0f);
    // The three sound waves are open curves, and the icon is drawn with a fill. They are turned
    // into stroked outlines first, since filling the bare curves would give solid crescents.
    juce::Path stroked;
    juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, strokes);
    p.addPath (stroked);
    return p;
}

void GridTrkUnitSamplePanel::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    innerArea = { 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) };

    // The frame is a one-pixel stroke converted to a filled shape, so the drag highlight needs
    // only setFill on the outline and no new path.
    juce::Path frame;
    frame.addRoundedRectangle (innerArea, 2.0f);
    juce::Path stroked;
    juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (stroked, frame);
    outline.setPath (stroked);

    const float iw = innerArea.getWidth(), ih = innerArea.getHeight();
    auto speaker = speakerIcon();
    // The icon box is inset by 15 % of the inner height on each side. In a slot 42 high the inner
    // height is 40, so the box starts at 7 and is 28 high. A box without area is skipped, as there
    // is nothing to scale into.
    const juce::Rectangle<float> box (1.0f + 0.15f * ih, 1.0f + 0.15f * ih, juce::jmax (iw - 0.3f * ih, 0.0f),
                                      juce::jmax (0.7f * ih, 0.0f));
    if (! box.isEmpty())
        speaker.applyTransform (speaker.getTransformToScaleToFit (box, true, juce::Justification::centred));
    icon.setPath (speaker);
}

void GridTrkUnitSamplePanel::paint (juce::Graphics& g)
{
    const auto area = innerArea.toNearestInt();
    if (sliceStart < 0.0f && sliceEnd < 0.0f)
        drawEmpty (g, area);
    else
        drawSlice (g, area);
}

void GridTrkUnitSamplePanel::drawEmpty (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (palette->backgroundLift5.brighter (0.25f));
    // The point height is half the slot's height cut to a whole number: an area 25 high gives 12.
    g.setFont (juce::Font (ZvCLAF_Base::typefaceForFaceWord ("Medium")).withPointHeight ((float) (int) (0.5f * (float) area.getHeight())));
    g.drawFittedText ("Empty", area, juce::Justification::centred, 1);
}

void GridTrkUnitSamplePanel::drawSlice (juce::Graphics& g, juce::Rectangle<int> area)
{
    // unitIndex indexes both the thumbnails and the palette colours, so it is checked here as well
    // as where it is set.
    if (services == nullptr || unitIndex < 0 || unitIndex >= 8)
        return;
    auto* thumbnail = services->getThumbnails()[(size_t) unitIndex].get();
    if (thumbnail == nullptr)
        return;
    const double length = thumbnail->getTotalLength();
    g.setColour (palette->unitColours[(size_t) unitIndex].brighter (0.3f));
    // The margin is negative, so subtracting it moves the left edge inwards and adding it twice
    // narrows the width. An area 100 wide gives m = -5 and a waveform 90 wide that starts 5 pixels
    // in.
    const int m = (int) (-0.05f * (float) area.getWidth());
    const juce::Rectangle<int> wave (area.getX() - m, area.getY(), juce::jmax (area.getWidth() + 2 * m, 0),
                                     juce::jmax (area.getHeight(), 0));
    // The fractions become seconds here: 0.25 to 0.5 of an 8 second waveform draws seconds 2 to 4.
    thumbnail->drawChannels (g, wave, sliceStart * length, sliceEnd * length, 1.0f);
}

void GridTrkUnitSamplePanel::mouseEnter (const juce::MouseEvent&)
{
    icon.setVisible (sliceStart >= 0.0f);
}

void GridTrkUnitSamplePanel::mouseExit (const juce::MouseEvent&)
{
    icon.setVisible (false);
}

void GridTrkUnitSamplePanel::mouseDown (const juce::MouseEvent&)
{
    // The queue adds 36: track t plays note 36 + t.
    if (services != nullptr)
        services->queuePreviewNote (trackIndex);
    if (auto* page = findParentComponentOfClass<GridPageLink>())
        page->setFocusedTrack (trackIndex);
}

bool GridTrkUnitSamplePanel::isInterestedInDragSource (const SourceDetails& details)
{
    // A disabled slot takes nothing; an enabled one takes slices only.
    return isEnabled() && details.description.toString() == "slice";
}

void GridTrkUnitSamplePanel::itemDragEnter (const SourceDetails&)
{
    // When a drop opens the confirmation, the outline stays white until the answer; applySlice or
    // confirmationAnswered then restores the grey.
    outline.setFill (juce::Colours::white);
}

void GridTrkUnitSamplePanel::itemDragExit (const SourceDetails&)
{
    outline.setFill (gtc::slotOutline);
}

// For a source that has gone this returns the default slice, unit 0 from 0.0 to 1.0, which looks
// like a real one. Callers therefore check the source component before they use the result.
GridTrkUnitSamplePanel::SliceDrop GridTrkUnitSamplePanel::readDrop (const SourceDetails& details)
{
    SliceDrop drop;
    if (auto* source = details.sourceComponent.get())
    {
        const auto& p = source->getProperties();
        // The fallback of -1 lies outside 0..7, so the range checks in itemDropped and applySlice
        // turn it away instead of taking it for unit 0.
        drop.unit = TreeRead::toInt ((double) p.getWithDefault ("slu", 0), -1);
        drop.start = TreeRead::usableOr ((double) p.getWithDefault ("slp1", 0.0), 0.0);
        drop.end = TreeRead::usableOr ((double) p.getWithDefault ("slp2", 1.0), 1.0);
    }
    return drop;
}

void GridTrkUnitSamplePanel::itemDropped (const SourceDetails& details)
{
    if (details.sourceComponent.get() == nullptr || details.description.toString() != "slice")
        return;

    // A drag that a state restore overtook writes nothing into the restored state.
    if (services != nullptr && services->refusesDrop())
    {
        outline.setFill (gtc::slotOutline);
        return;
    }

    const auto node = trackNode();
    if (! node.isValid())
        return;

    // The source's slice is taken now: the source may be gone when the confirmation answers.
    const auto drop = readDrop (details);
    if (drop.unit < 0 || drop.unit >= 8)
    {
        outline.setFill (gtc::slotOutline);
        return;
    }

    // Whether the track already has a slice is asked of the tree, not of unitIndex, which starts
    // at 0 and so cannot tell an empty slot from unit 0. A negative stored unit means empty and
    // the drop is applied at once; a stored 3 brings up the confirmation.
    const int current = TreeRead::varInt (node, StateKeys::Grid::sliceUnit (trackIndex), StateKeys::Grid::sliceUnitDefault);
    if (current < 0)
    {
        applySlice (drop);
        return;
    }

    // A second drop replaces a confirmation that is still open. The new window is built before the
    // old one is destroyed, so their addresses differ and a late answer from the old one can be
    // told apart.
    confirmWindow = std::make_unique<ConfirmWindow>();
    auto* window = confirmWindow.get();
    window->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0x00000000));
    window->setOpaque (false);
    // The window sits in the slot's top-level component, where its position is given.
    auto* top = getTopLevelComponent();
    const auto corner = top->getLocalPoint (this, juce::Point<int>());
    if (top != this)
    {
        // As a child of the top-level component the window shares its coordinates, which the
        // bounds below rely on. It is added hidden and enterModalState makes it visible.
        window->removeFromDesktop();
        top->addChildComponent (window);
    }
    // The window opens 35 pixels below the slot's top edge: a slot at (400, 120) in the top-level
    // component puts it at (400, 155).
    window->setBounds (corner.x, corner.y + 35, 292, 100);

    // The callback runs later, when the slot may be gone, so it holds a SafePointer and its own
    // copy of the drop. The raw window pointer is only compared, not dereferenced, because that
    // window may have been destroyed by then. The final false leaves deletion to confirmWindow,
    // which owns it.
    juce::Component::SafePointer<GridTrkUnitSamplePanel> safe (this);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, drop, window] (int result)
                                 {
                                     if (auto* slot = safe.getComponent())
                                         slot->confirmationAnswered (result, drop, window);
                                 }),
                             false);
}

// Only a result of 1 overwrites the stored slice; any other, including the 0 of a dismissed
// window, keeps it and just restores the outline. applySlice restores the outline itself.
void GridTrkUnitSamplePanel::confirmationAnswered (int result, const SliceDrop& drop, const ConfirmWindow* window)
{
    if (result == 1)
        applySlice (drop);
    else
        outline.setFill (gtc::slotOutline);

    // Only the window this answer belongs to is closed (a newer one may be up).
    if (confirmWindow != nullptr && confirmWindow.get() == window)
    {
        confirmWindow->setVisible (false);
        confirmWindow.reset();
    }
}

// Applies the drop without asking, even over an existing slice; the confirmation belongs to
// itemDropped.
void GridTrkUnitSamplePanel::applySliceDrop (const SourceDetails& details)
{
    if (details.sourceComponent.get() != nullptr)
        applySlice (readDrop (details));
}

void GridTrkUnitSamplePanel::applySlice (const SliceDrop& drop)
{
    // A slicer unit outside 0..7 would index past the eight waveforms and colours.
    if (drop.unit < 0 || drop.unit >= 8)
        return;

    // The fields are updated directly so that the slot repaints without reading the tree again. An
    // end before the start is raised for display just as showStoredSlice does it: 0.5 and 0.3
    // shows 0.5..0.5.
    if (drop.start >= 0.0 && juce::jmax (drop.start, drop.end) >= 0.0)
    {
        unitIndex = drop.unit;
        sliceStart = (float) drop.start;
        sliceEnd = (float) juce::jmax (drop.start, drop.end);
        repaint();
    }

    auto node = trackNode();
    if (node.isValid())
    {
        using namespace StateKeys;
        node.setProperty (Grid::sliceUnit (trackIndex), drop.unit, nullptr);
        node.setProperty (Grid::sliceStart (trackIndex), drop.start, nullptr);
        // The end is stored as dropped, not as raised for display, so readers of this property
        // have to cope with an end below the start, as showStoredSlice does.
        node.setProperty (Grid::sliceEnd (trackIndex), drop.end, nullptr);
        // Both range limits return to their defaults, so limits set for the previous slice do not
        // carry over to the new one.
        node.setProperty (Grid::range (trackIndex, 'a'), Grid::rangeLowDefault, nullptr);
        node.setProperty (Grid::range (trackIndex, 'b'), Grid::rangeHighDefault, nullptr);
    }

    if (auto* page = findParentComponentOfClass<GridPageLink>())
        page->setFocusedTrack (trackIndex);
    outline.setFill (gtc::slotOutline);
}

//==================================================================================================
TrkFocusButton::TrkFocusButton()
{
    addAndMakeVisible (button);
    button.setLookAndFeel (&look.get());
    // The wrapper takes the pointer: a left press switches the button on, a right press renames.
    button.setInterceptsMouseClicks (false, false);
    // mouseDown sets the toggle state itself, so the button must not flip it on a click; otherwise
    // pressing the focused track could switch it off.
    button.setClickingTogglesState (false);
    button.getProperties().set (ZvStyle::fontsizeKey, 0.62);
    button.getProperties().set (ZvStyle::fontfaceKey, "Medium");
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (storedOnColour));
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (storedOffColour));
    button.setColour (juce::TextButton::textColourOnId, palette->selectorTextOn);
    button.setColour (juce::TextButton::textColourOffId, palette->selectorTextOff);
    button.setTooltip ("Focuses this track (right-click to rename it)");
}

TrkFocusButton::~TrkFocusButton()
{
    stopTimer();
    button.setLookAndFeel (nullptr);
}

void TrkFocusButton::resized()
{
    button.setBounds (getLocalBounds());
}

// Direction 0 brightens and 1 returns to the stored colours. The fade restarts from 0 each time,
// so leaving halfway through a fade-in first jumps to nearly full brightness and then fades down.
// A disabled button gets its plain colours back and no animation.
void TrkFocusButton::startFade (int newDirection)
{
    if (! isEnabled())
    {
        stopTimer();
        getProperties().set (ZvStyle::fadeKey, 0.0);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (storedOnColour));
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (storedOffColour));
        return;
    }
    direction = newDirection;
    fade = 0.0f;
    // A frame rate of 60 gives an interval of 1000 / 60 = 16 ms. Rates below 1 would divide by
    // zero or give a negative interval, so they only stop the timer.
    const int rate = (int) palette->frameRate;
    if (rate < 1)
        stopTimer();
    else
        startTimer (1000 / rate);
}

void TrkFocusButton::mouseEnter (const juce::MouseEvent&)
{
    startFade (0);
}

void TrkFocusButton::mouseExit (const juce::MouseEvent&)
{
    startFade (1);
}

void TrkFocusButton::timerCallback()
{
    // Ten steps of 0.1 complete the fade, and the following tick ends up here and stops the timer.
    // After a fade-out the button also drops its hover state.
    if (fade >= 1.0f)
    {
        stopTimer();
        if (direction == 1)
            button.setState (juce::Button::buttonNormal);
        return;
    }
    fade += 0.1f;
    const float a = juce::jlimit (0.0f, 0.9999999f, fade);
    // On the first tick a fade-in has f = 0.1 and a fade-out f = 0.9.
    const float f = direction == 0 ? a : 1.0f - a;
    getProperties().set (ZvStyle::fadeKey, f);
    // Brightening starts from the stored colours, not the ones now on the button; otherwise each
    // tick would add to the last and the colour would drift towards white.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (storedOnColour).brighter (f * onFactor));
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (storedOffColour).brighter (f * offFactor));
}

void TrkFocusButton::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        button.setToggleState (true, juce::sendNotification);
    else
        openRenameWindow();
}

void TrkFocusButton::openRenameWindow()
{
    // The unique_ptr owns the window until the call-out box takes it over, so the early return
    // below deletes it.
    auto window = std::make_unique<TrkRenameWndw> (*this);
    auto* editor = findCalloutParent (*this);
    if (editor == nullptr)
        return; // the window goes at once
    // The size follows the editor's height in both directions: a height of 800 gives 120 x 64.
    window->setSize ((int) ((float) editor->getHeight() * 0.15f), (int) ((float) editor->getHeight() * 0.08f));
    // Without a parent component the box sits on the desktop, so its target area is given in
    // screen coordinates. The track menu differs: it passes the editor as parent and an area local
    // to it.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (window), getScreenBounds(), nullptr);
    box.setAlwaysOnTop (true);
    box.setColour (0x1000af0, juce::Colour (0xff101010));
    box.setColour (0x1000af1, juce::Colour (0xff909090));
}

// The text is set first so that a button outside a row still shows its name. Inside a row
// renameTrack may replace it, since an empty name becomes the track's default.
void TrkFocusButton::setTrackName (const juce::String& name)
{
    button.setButtonText (name);
    if (auto* unit = findParentComponentOfClass<GridTrkUnitPanel>())
        unit->renameTrack (name);
}

//==================================================================================================
TrkRenameWndw::TrkRenameWndw (TrkFocusButton& o) : editor ({}, 0), owner (&o)
{
    addAndMakeVisible (editor);
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffd0d0d0));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff101010));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff505050));
    // This is only a placeholder. The editor's text is still empty, so pressing Return straight
    // away renames nothing.
    editor.setTextToShowWhenEmpty ("TRK 1", juce::Colour (0xffd0d0d0));
    editor.onReturnKey = [this] { returnPressed(); };
}

void TrkRenameWndw::resized()
{
    const int W = getWidth(), H = getHeight();
    // Both margins are negative and cut towards zero. For a window of 120 x 64 they are mh = -7
    // and mw = -3, which leaves an inner area of 114 x 50 at (3, 7).
    const int mh = (int) (-0.11f * (float) H), mw = (int) (-0.03f * (float) W);
    const int ih = juce::jmax (H + 2 * mh, 0), iw = juce::jmax (W + 2 * mw, 0);
    // The title takes the top 38 % less a fifth of that as a gap. With the inner height of 50, th
    // is 19 and the title ends up 16 high.
    const int th = juce::jmin (ih, (int) (0.38f * (float) ih));
    titleArea = { -mw, -mh, iw, th - juce::jmin (th, (int) (0.2f * (float) th)) };
    // The editor's strip is anchored to the bottom of the inner area, then trimmed at the top and
    // inset on all sides. Continuing with 120 x 64: eh is 29 at y 28, the shift of 4 makes it 25
    // high at y 32, and the insets of 11 and 2 leave (14, 34, 92, 21).
    const int eh = juce::jmin (ih - th, (int) (0.95f * (float) (ih - th)));
    editorArea = { -mw, ih - eh - mh, iw, eh };
    const int shift = juce::jmin (eh, (int) (0.15f * (float) eh));
    editorArea = { editorArea.getX(), editorArea.getY() + shift, editorArea.getWidth(), editorArea.getHeight() - shift };
    const int r = (int) (-0.1f * (float) editorArea.getWidth()), t = (int) (-0.09f * (float) editorArea.getHeight());
    editorArea = { editorArea.getX() - r, editorArea.getY() - t, juce::jmax (editorArea.getWidth() + 2 * r, 0),
                   juce::jmax (editorArea.getHeight() + 2 * t, 0) };
    editor.setBounds (editorArea);
}

void TrkRenameWndw::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff909090));
    g.setFont (juce::Font (ZvCLAF_Base::typefaceForFaceWord ("Medium"))
                   .withHeight (juce::jlimit (0.1f, 10000.0f, 0.85f * (float) titleArea.getHeight())));
    g.drawFittedText (title, titleArea, juce::Justification::centred, 1, 0.5f);
}

void TrkRenameWndw::returnPressed()
{
    const auto text = editor.getText();
    if (text.isNotEmpty())
        if (auto* button = owner.getComponent())
        {
            button->button.setButtonText (text);
            if (auto* unit = button->findParentComponentOfClass<GridTrkUnitPanel>())
                unit->renameTrack (text);
        }
    // dismiss posts a message instead of deleting the box at once, so this window still exists
    // when the editor's Return callback comes back to it.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==================================================================================================
GridTrkPopupMenuPanel::GridTrkPopupMenuPanel (int track, GridTrkUnitPanel* o) : trackIndex (track), owner (o)
{
    const char* texts[] = { "Randomize", "Reset", "<", ">" };
    for (int i = 0; i < 4; ++i)
    {
        auto& item = items[(size_t) i];
        ZvLanePieces::setUpPopupMenuItem (item, texts[i], look.get(), *this, juce::Colour (0xff5a5b5c), juce::Colour (0xffc0c0c0));
        item.onColourBase = item.offColourBase = juce::Colour (0xff5a5b5c);
        item.onFadeAmount = 0.0f;
        item.offFadeAmount = 0.15f;
        // The item's index is the action number handed to the page: 0 randomizes, 1 resets, 2 is
        // "<" and 3 is ">". Reordering the texts would change what each button does. A click does
        // not dismiss the menu here, so several actions can follow one another.
        item.onClick = [this, i]
        {
            if (auto* unit = owner.getComponent())
                unit->applyPopupAction (trackIndex, i);
        };
    }
}

GridTrkPopupMenuPanel::~GridTrkPopupMenuPanel()
{
    for (auto& item : items)
        item.setLookAndFeel (nullptr);
    // The unit may have gone before its popup: then there is nothing to tell.
    if (auto* unit = owner.getComponent())
        unit->popupClosed();
}

// Two full-width rows sit above a split one. A menu of 80 x 60 gives w = 72, h = 52 and r = 17:
// the rows are 13 high at y 6 and 23, and the two arrows are 35 wide and 14 high at y 40, with 2
// pixels between them.
void GridTrkPopupMenuPanel::resized()
{
    const int w = juce::jmax (getWidth() - 8, 0), h = juce::jmax (getHeight() - 8, 0);
    const int r = juce::jmin (h, (int) (h * 0.3333));
    items[0].setBounds (4, 6, w, juce::jmax (r - 4, 0));
    const int r2 = juce::jmin (h - r, r);
    items[1].setBounds (4, r + 6, w, juce::jmax (r2 - 4, 0));
    const int y3 = r + r2 + 6, h3 = juce::jmax (h - r - r2 - 4, 0);
    const int half = juce::jmin (w, (int) (w * 0.5));
    // With half below 2 the width would be 0 or negative, so the "<" button collapses to nothing.
    items[2].setBounds (4, y3, half < 2 ? 0 : half - 1, h3);
    items[3].setBounds (half + 5, y3, juce::jmax (w - half - 1, 0), h3);
}

//==================================================================================================
GridTrkUnitPanel::GridTrkUnitPanel (int track, EditorServices* services)
    : trackIndex (juce::jlimit (0, 15, track)), samplePanel (trackIndex, services)
{
    const auto& p = *palette;
    addAndMakeVisible (decoration);
    decoration.setFill (juce::Colour (0xff1d1e1f));
    addAndMakeVisible (decoration2);
    decoration2.setFill (juce::Colour (0xff3a3b3c));
    addAndMakeVisible (nameButton);
    nameButton.button.setButtonText (StateKeys::Grid::trackNameDefault (trackIndex));
    // The check lets only switching on focus the track. GridTrkSettingPanel::setFocusedTrack sets
    // these toggles without notification, so it does not come back in here.
    nameButton.button.onClick = [this]
    {
        if (nameButton.button.getToggleState())
            focusTrack();
    };
    addAndMakeVisible (samplePanel);

    for (auto* s : { &lastStepSlider, &directionSlider })
    {
        setupValueSlider (*s, s == &lastStepSlider ? "Last Step" : "Direction", p.valueFill, juce::Colour (0xff606060), 0.9f, *this);
        s->setLookAndFeel (&sizeBoxLook.get());
        for (auto [key, value] : { std::pair<const char*, double> { "barflag", 0 },
                                   { "dispbipolar", 0 },
                                   { "maxval", 1.0 },
                                   { "outline", 1 },
                                   { "fontsize", 0.9 } })
            s->getProperties().set (key, value);
        s->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd5d5d5));
        s->setColour (juce::Slider::trackColourId, juce::Colour (0xff707070));
        s->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xffa0a0a0));
    }
    // The stored step counts from 0 and only the text counts from 1: a value of 15 reads "16".
    // Code that takes the slider's value, such as applyPopupAction, gets the 0-based number.
    lastStepSlider.setRange (0.0, 31.0, 1.0);
    lastStepSlider.setValue (StateKeys::Grid::lastStepDefault, juce::dontSendNotification);
    lastStepSlider.textFromValueFunction = [] (double v) { return juce::String ((int) v + 1); };
    lastStepSlider.setTooltip ("Sets the last step of this track");
    directionSlider.setRange (0.0, 5.0, 1.0);
    directionSlider.textFromValueFunction = [] (double v)
    {
        static const char* names[] = { ">", "<", "><1", "><2", "?1", "?2" };
        // The value indexes the six names, so it is clamped before use.
        return juce::String (names[juce::jlimit (0, 5, (int) v)]);
    };
    directionSlider.setTooltip ("Selects the running direction");

    const char* texts[] = { "M", "S", "", "" };
    const char* tips[] = { "Mute", "Solo", "Opens the step editor of this track", "Opens track menu" };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = buttons[(size_t) i];
        setUpPanelButton (b, texts[i], i != 2, 0.85f, 2.0f, p.selectorOn, p.selectorOff, p.selectorTextOn, p.selectorTextOff, *this);
        b.setLookAndFeel (&buttonLook.get());
        b.onColourBase = p.selectorOn;
        b.offColourBase = p.selectorOff;
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        b.setTooltip (tips[i]);
    }
    buttons[2].getProperties().set ("svgname", "stepedit");
    buttons[3].getProperties().set ("svgname", "menu4");
    for (auto i : { 2, 3 })
    {
        buttons[(size_t) i].setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        buttons[(size_t) i].getProperties().set ("scale", 0.8);
    }
    buttons[2].onClick = [this] { openStepEditor(); };
    buttons[3].onClick = [this]
    {
        // Lit for 200 ms after its popup closes (popupClosed).
        if (clickOpensAgain (buttons[3], *this, menuOffTimer))
            showPopupMenu();
    };
}

GridTrkUnitPanel::~GridTrkUnitPanel()
{
    // First of all: a popup that closes from here on finds the unit gone.
    alive = false;
    stopTimer (menuOffTimer);
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
    lastStepSlider.setLookAndFeel (nullptr);
    directionSlider.setLookAndFeel (nullptr);
}

GridPageLink* GridTrkUnitPanel::findPage() const
{
    return findParentComponentOfClass<GridPageLink>();
}

void GridTrkUnitPanel::setStateTree (juce::ValueTree r)
{
    root = r;
    samplePanel.setStateTree (r);
    bindToTree();
}

void GridTrkUnitPanel::bindToTree()
{
    using namespace StateKeys;
    // The name belongs to the track and not to a pattern, so it is set before the root is checked;
    // without a tree the button shows the default name.
    nameButton.button.setButtonText (
        TreeRead::text (gtc::settingsNode (root, trackIndex), Grid::trackName, Grid::trackNameDefault (trackIndex)));

    if (! root.isValid())
        return;
    const auto* page = findPage();
    // A row outside a page binds to pattern 0.
    const int pattern = juce::jlimit (0, 31, page != nullptr ? page->getCurrentGridPattern() : 0);
    auto trackSteps = root.getChildWithName (Node::grid).getChildWithName (Node::gridSteps).getChildWithName (Node::gridTrack (trackIndex));
    auto node = trackSteps.getChildWithName (Node::gridTrackPattern (pattern));
    // The pattern node is added only under an existing track node. It starts without properties,
    // so the binds below also pass the default for each setting.
    if (! node.isValid() && trackSteps.isValid())
    {
        node = juce::ValueTree (Node::gridTrackPattern (pattern));
        trackSteps.appendChild (node, nullptr);
    }
    if (! node.isValid())
        return;

    // The ranges repeat those given to the sliders in the constructor, so a change to one has to
    // be made in both. The letters pick the setting: 'a' last step, 'b' direction, 'c' mute, 'd'
    // solo.
    binder->bindSlider (node, Grid::patternSetting (trackIndex, 'b'), Grid::patternSettingBDefault, { 0.0, 5.0, 1.0, 1.0 },
                        directionSlider);
    binder->bindSlider (node, Grid::patternSetting (trackIndex, 'a'), Grid::lastStepDefault, { 0.0, 31.0, 1.0, 1.0 }, lastStepSlider);
    binder->bindButton (node, Grid::patternSetting (trackIndex, 'c'), false, buttons[0]);
    binder->bindButton (node, Grid::patternSetting (trackIndex, 'd'), false, buttons[1]);
}

void GridTrkUnitPanel::renameTrack (const juce::String& name)
{
    using namespace StateKeys;
    auto node = gtc::settingsNode (root, trackIndex);
    auto shown = name;
    if (node.isValid())
    {
        const auto stored = name.isNotEmpty() ? name : Grid::trackNameDefault (trackIndex);
        // An unchanged name is not written again, so renaming a track to its present name does not
        // touch this property.
        if (node.getProperty (Grid::trackName).toString() != stored)
            node.setProperty (Grid::trackName, stored, nullptr);
        shown = stored;
    }
    // The button shows what the tree holds: an empty name shows the track's default.
    nameButton.button.setButtonText (shown);
    if (auto* page = findPage())
        page->setTrackName (shown, trackIndex);
    focusTrack();
}

void GridTrkUnitPanel::focusTrack()
{
    if (auto* page = findPage())
        page->setFocusedTrack (trackIndex);
}

void GridTrkUnitPanel::showPopupMenu()
{
    auto* editor = findCalloutParent (*this);
    if (editor == nullptr)
    {
        // No popup will open, so popupClosed will not run to switch the button off; it is done
        // here.
        buttons[3].setToggleState (false, juce::dontSendNotification);
        return;
    }
    auto popup = std::make_unique<GridTrkPopupMenuPanel> (trackIndex, this);
    popup->setSize ((int) ((float) editor->getWidth() * 0.08f), (int) ((float) editor->getHeight() * 0.075f));
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), editor->getLocalArea (this, getLocalBounds()), editor);
    box.setColour (0x1000af0, juce::Colour (0xff404143));
    box.setColour (0x1000af1, juce::Colour (0x00757575));
}

// The track number from the popup is ignored: a row acts on its own track. The page also gets the
// row's last step as shown by the slider, counted from 0.
void GridTrkUnitPanel::applyPopupAction (int, int action)
{
    if (auto* page = findPage())
        page->applyTrackAction (action, (int) lastStepSlider.getValue(), trackIndex);
}

void GridTrkUnitPanel::popupClosed()
{
    // A SafePointer to this row still resolves while the row's destructor body runs, because it is
    // cleared only in the Component base. The flag keeps a popup closing in that gap from starting
    // the timer again.
    if (alive)
        startTimer (menuOffTimer, 200);
}

void GridTrkUnitPanel::timerCallback (int timerId)
{
    if (timerId != menuOffTimer || ! alive)
        return;
    // Timers repeat, so it is stopped on its first tick. The button then goes off without
    // notification, which keeps its onClick from running again.
    stopTimer (menuOffTimer);
    buttons[3].setToggleState (false, juce::dontSendNotification);
}

void GridTrkUnitPanel::openStepEditor()
{
    // The row's area is converted to the page component's coordinates, not the editor's.
    if (auto* page = findPage())
        page->openStepEditor (trackIndex, page->getPageComponent().getLocalArea (this, getLocalBounds()));
}

void GridTrkUnitPanel::resized()
{
    using gtc::nearest;
    // R holds the width still free, and each part takes the smaller of its wish and R, so a narrow
    // row runs out of space without going negative. A row of 602 x 42 gives W = 600 and H = 40:
    // the name button gets 60, the slot 166 at x 72, and the sliders 34 each at x 246 and 288.
    const float W = (float) juce::jmax (getWidth() - 2, 0), H = (float) juce::jmax (getHeight() - 2, 0);

    juce::Path frame;
    frame.addRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f), juce::jmax ((float) getHeight() - 1.0f, 0.0f),
                               2.0f);
    decoration.setPath (frame);
    decoration2.setPath (juce::Path());

    const float s = juce::jmin (W, 1.5f * H);
    nameButton.setBounds (nearest (1.0f, 2.0f, s, juce::jmax (H - 2.0f, 0.0f)));
    float R = W - s;
    const float g1 = juce::jmin (juce::jmax (0.02f * R, 1.0f), R);
    const float x1 = s + 1.0f + g1;
    R -= g1;
    const float t = juce::jmin (0.33f * R, R), g2 = juce::jmin (juce::jmax (0.05f * t, 1.0f), t);
    samplePanel.setBounds (nearest (x1, 1.0f, t - g2, H));
    const float x2 = x1 + t;
    R -= t;
    // Each slider's cell is slightly wider than the row is high, and the slider fills 82 % of it;
    // the rest is the gap to the next part. Here k = 42 and v = 6, so a slider is 28 high.
    const float k = juce::jmin (R, 1.05f * H), v = juce::jmax (0.15f * H, 1.0f);
    lastStepSlider.setBounds (nearest (x2, 1.0f + v, 0.82f * k, juce::jmax (H - 2.0f * v, 0.0f)));
    const float x3 = x2 + k;
    R -= k;
    const float m = juce::jmin (R, k);
    directionSlider.setBounds (nearest (x3, 1.0f + v, 0.82f * m, juce::jmax (H - 2.0f * v, 0.0f)));
    R -= m;

    const float b = 0.232f * R, gap = 0.023f * R, u = juce::jmax (0.14f * H, 1.0f);
    // Four buttons and three gaps take 99.7 % of the rest, and half of what remains goes in front
    // to centre them. With R near 270.6 the buttons are 63 wide, from x 331 on.
    float x = x3 + m + (R - 4.0f * b - 3.0f * 0.023f * R) * 0.5f;
    for (int i = 0; i < 4; ++i)
    {
        if (i < 2)
            buttons[(size_t) i].setBounds (nearest (x, 1.0f + u, b, juce::jmax (H - 2.0f * u, 0.0f)));
        else
            buttons[(size_t) i].setBounds (nearest (x, 1.0f, b, H));
        x += b + gap;
    }
}

//==================================================================================================
GridTrkSettingPanel::GridTrkSettingPanel (EditorServices* services)
{
    // The array owns the rows, and a row's index in it equals its track number, which unit() and
    // setFocusedTrack rely on.
    for (int t = 0; t < 16; ++t)
        addAndMakeVisible (units.add (new GridTrkUnitPanel (t, services)));
}

GridTrkSettingPanel::~GridTrkSettingPanel() = default;

void GridTrkSettingPanel::setStateTree (juce::ValueTree r)
{
    root = r;
    for (auto* u : units)
        u->setStateTree (r);
}

// The rows do not follow the pattern on their own; this reads the page's current pattern again and
// binds to that pattern's nodes.
void GridTrkSettingPanel::bindAllUnits()
{
    for (auto* u : units)
        u->bindToTree();
}

void GridTrkSettingPanel::setFocusedTrack (int track)
{
    if (track < 0 || track >= units.size())
        return;
    // Works like a radio group: one pass switches the chosen button on and the others off,
    // silently, so no row asks for the focus in turn.
    for (auto* u : units)
        u->nameButton.button.setToggleState (u->trackIndex == track, juce::dontSendNotification);

    auto node = root.getChildWithName (StateKeys::Node::grid).getChildWithName (StateKeys::Node::gridTrackSettings);
    // Writes only when the stored value differs or is not an int. A track number held as text, for
    // example, is replaced by a real int even when it reads the same.
    if (node.isValid()
        && ! (node.getProperty (StateKeys::Grid::focusTrack).isInt() && (int) node.getProperty (StateKeys::Grid::focusTrack) == track))
        node.setProperty (StateKeys::Grid::focusTrack, track, nullptr);
}

void GridTrkSettingPanel::resized()
{
    const float c = (float) getHeight() / 16.0f, w = (float) getWidth();
    // Each row's position is computed from its index and rounded once, so fractions do not add up
    // down the column. A height of 700 gives c = 43.75: row 15 starts at 657 and is 42 high,
    // ending at 699.
    for (int i = 0; i < units.size(); ++i)
        units[i]->setBounds (gtc::nearest (1.0f, (float) i * c + 1.0f, w - 2.0f, c - 2.0f));
}
