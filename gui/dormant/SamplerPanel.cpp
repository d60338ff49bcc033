/*
 * Builds and lays out one grid track's sampler view: a narrow strip with track name, page selector
 * and MOD switch, beside a tab component holding a main page and an effects page. Each page
 * computes its sections in resized(), hands them to its background as fill and outline paths, and
 * places its child panels over them. A state tree enters through setStateTree() and is passed down
 * to the child panels and to the selector. A click on the selector writes the page index to a
 * bound slider and then switches the tab, while a stored index comes back through that slider and
 * a short timer. Effect switches live in the background panel and drive the enablement of their
 * sections by callback.
 */
#include "gui/dormant/SamplerPanel.h"

#include "model/MasterData.h"
#include "model/StateKeys.h"

namespace sampler_panel
{
namespace
{
    const juce::Colour fillColour (0xff0c0c0c), outlineColour (0xff909090), thirdColour (0xff313131);

    // Turns a line drawing into a closed shape that can be filled. The background layers have a
    // fill but no stroke of their own, so outlines must reach them in this form.
    juce::Path stroked (const juce::Path& p, float thickness)
    {
        juce::Path out;
        juce::PathStrokeType (thickness).createStrokedPath (out, p);
        return out;
    }

    /** Takes sections from the left of a row: each piece less a gap of min(piece, g) on its left. */
    struct SectionCursor
    {
        // x is the left edge of the next piece and moves on with each take(), so sections must be
        // taken in order from left to right.
        float x, gap;

        juce::Rectangle<float> take (float piece, float height)
        {
            // The gap comes out of the piece, not on top of it. With x = 10, a gap of 7.5 and a
            // piece of 100, the section starts at 17.5, is 92.5 wide, and x becomes 110. A piece
            // narrower than the gap gives a section of zero width but still advances x.
            const float g = juce::jmin (piece, gap);
            const juce::Rectangle<float> r (x + g, 0.5f, juce::jmax (piece - g, 0.0f), height);
            x += piece;
            return r;
        }
    };

    /** A section's caption band: (int x, 1, int u, int (h - 2)) less max(int (0.19 int u), 1) on
        its left. */
    juce::Rectangle<int> labelBand (float x, float u, float h)
    {
        // All values are truncated to whole pixels. With u = 16 and h = 100, k is (int) 3.04 = 3,
        // so the band starts 3 pixels into the section and is 13 wide and 98 high.
        const int ux = (int) x, uw = (int) u, k = juce::jmax ((int) (0.19f * (float) uw), 1);
        return { ux + k, 1, uw - k, (int) (h - 2.0f) };
    }

    GridSeqData* gridOf (GridSeqData* grid, MasterData* data)
    {
        // An explicitly given grid wins over the one inside the master data. The result points
        // into an object owned elsewhere and is null when both arguments are null.
        return grid != nullptr ? grid : (data != nullptr ? &data->gridData : nullptr);
    }

    int clampedTrack (int track)
    {
        // An index out of range falls back to the nearest existing track, so a negative one
        // becomes track 0.
        return juce::jlimit (0, GridSeqData::numTracks - 1, track);
    }
}
}

namespace sp = sampler_panel;

//==================================================================================================
SamplerBgLayers::SamplerBgLayers()
{
    // The container is added before any caption or button, which keeps the drawn background behind
    // them. Neither it nor its drawables take mouse clicks.
    addAndMakeVisible (layers);
    layers.setInterceptsMouseClicks (false, false);
}

SamplerBgLayers::~SamplerBgLayers()
{
    // This only detaches the drawables. They are members and are not deleted here.
    layers.removeAllChildren();
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void SamplerBgLayers::setBackgroundPaths (const juce::Path& fill, juce::Colour fc, const juce::Path& outline, juce::Colour oc,
                                          const juce::Path& third, juce::Colour tc)
{
    // Each call replaces the whole background, so resized() can call this repeatedly without
    // piling up drawables.
    layers.removeAllChildren();
    juce::DrawablePath* layerOf[] = { &fillLayer, &outlineLayer, &thirdLayer };
    const juce::Path* paths[] = { &fill, &outline, &third };
    const juce::Colour colours[] = { fc, oc, tc };
    for (int i = 0; i < 3; ++i)
    {
        layerOf[i]->setFill (colours[i]);
        layerOf[i]->setPath (*paths[i]);
        layerOf[i]->setVisible (true);
        // Adding in loop order fixes the stacking: the outline lies over the fill and the third
        // layer on top. An empty path leaves its layer without anything to draw.
        layers.addAndMakeVisible (layerOf[i]);
    }
}

void SamplerBgLayers::setUpSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setLookAndFeel (&verticalLabelLook.get());
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffb0b0b0));
    label.getProperties().set (ZvStyle::fontsizeKey, 0.9);
    // Captions let clicks through, so they never cover a control for the mouse.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

SamplerBgPanel::SamplerBgPanel()
{
    for (auto& l : sectionLabels)
        setUpSectionLabel (l, {});
}

SamplerBgPanel2::SamplerBgPanel2()
{
    // The order fixes the indices: layoutSectionLabels() expects its rectangles as pitch, filter,
    // amp.
    const char* const texts[] = { "PITCH", "FILTER", "AMP" };
    for (int i = 0; i < 3; ++i)
        setUpSectionLabel (sectionLabels[i], texts[i]);
}

void SamplerBgPanel2::layoutSectionLabels (const juce::Rectangle<int> (&rectangles)[3])
{
    for (int i = 0; i < 3; ++i)
        sectionLabels[i].setBounds (rectangles[i]);
}

SamplerBgPanel3::SamplerBgPanel3 (int trackIndex, juce::ValueTree root) : track (sp::clampedTrack (trackIndex))
{
    // The sixth caption is empty and gets no area in layoutSectionControls(). The first five
    // follow the order of the effect page's sections from left to right.
    const char* const texts[] = { "TILT", "COMP", "LOFI", "RING", "SEND", "" };
    for (int i = 0; i < 6; ++i)
        setUpSectionLabel (sectionLabels[i], texts[i]);
    // Only the first four sections have a switch; the send section has none.
    const char* const tips[] = { "Tilt FX on/off", "Compressor FX on/off", "Lofi FX on/off", "Ring modulator FX on/off" };
    for (int i = 0; i < 4; ++i)
    {
        GridPages::setUpToggle (powerButtons[i], "pwr", tips[i], *buttonLook, *this);
        powerButtons[i].getProperties().set ("svgname", "pwr");
    }
    setStateTree (root);
}

SamplerBgPanel3::~SamplerBgPanel3()
{
    // The callbacks are installed from outside by the effects page and capture that page, so they
    // are dropped before the buttons go.
    for (auto& b : powerButtons)
        b.onStateChange = nullptr;
}

void SamplerBgPanel3::setStateTree (juce::ValueTree root)
{
    // Without a valid parameter tree the method returns early and leaves the present bindings as
    // they are.
    auto parameters = GridPages::trackParameters (root, track);
    if (! parameters.isValid())
        return;
    // The letters run parallel to powerButtons: A is tilt, B compressor, C lo-fi and D ring
    // modulator. Reordering one list alone would attach a switch to another effect's setting. A
    // switch without a stored value starts off.
    const char effects[] = { 'A', 'B', 'C', 'D' };
    for (int i = 0; i < 4; ++i)
        binder->bindButton (parameters, StateKeys::Grid::effectSetting (track, effects[i], 'a'), false, powerButtons[i]);
}

void SamplerBgPanel3::layoutSectionControls (const juce::Rectangle<int> (&bands)[6])
{
    for (int i = 0; i < 6; ++i)
    {
        // There are five sections, so the sixth label is collapsed and its band is ignored.
        if (i == 5)
        {
            sectionLabels[i].setBounds ({});
            continue;
        }
        const auto b = bands[i];
        // For a band 13 wide and 98 high, top is 4, ih is 90, iw is 12 and q is 12. The switch is
        // then a 12 by 12 square at the top, the caption below it is 66 high, and another 12
        // pixels stay free at the bottom.
        const int top = (int) (0.05f * (float) b.getHeight());
        const int ih = b.getHeight() - 2 * top, iw = b.getWidth() - (int) (0.08f * (float) b.getWidth());
        const int q = juce::jmin (ih, iw);
        if (i < 4)
            powerButtons[i].setBounds (b.getX(), b.getY() + top, juce::jmax (iw, 0), juce::jmax (q, 0));
        // The room for the switch is left free in the send section too, so all captions start at
        // the same height. The height is clamped because a low band can leave nothing after the
        // two square areas.
        sectionLabels[i].setBounds (b.getX(), b.getY() + top + q, juce::jmax (iw, 0), juce::jmax ((ih - q) - iw, 0));
    }
}

//==================================================================================================
SamplerPanelSelButton::SamplerPanelSelButton()
{
    // The slider carries the page index between the state tree and the two buttons. Its step of 1
    // limits it to 0 (main) and 1 (effects).
    indexSlider.setRange (0.0, 1.0, 1.0);
    indexSlider.addListener (this);
    const char* const texts[] = { "MAIN", "FX" };
    const char* const tips[] = { "Shows the track's sampler settings", "Shows the track's effects" };
    const auto& p = *palette;
    for (int i = 0; i < 2; ++i)
    {
        auto& b = buttons[i];
        setUpSelectorButton (b, texts[i], 0.7f, 2.0f, p.selectorOn, p.selectorOff, p.selectorTextOn, p.selectorTextOff, *this);
        // The radio group switches the other button off when one goes on.
        b.setRadioGroupId (radioGroup);
        b.setLookAndFeel (&look.get());
        b.setTooltip (tips[i]);
        // buttonClicked() reads the page index back from this property; a button without it is
        // ignored there.
        b.getProperties().set ("index", i);
        b.onColourBase = p.selectorOn;
        b.offColourBase = p.selectorOff;
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        b.addListener (this);
    }
    // The listeners are already attached, so the initial selection is set silently to keep
    // buttonClicked() from running during construction.
    buttons[0].setToggleState (true, juce::dontSendNotification);
}

SamplerPanelSelButton::~SamplerPanelSelButton()
{
    // The timer and listeners are disconnected first, so no callback reaches a half-destroyed
    // selector.
    stopTimer (syncTimer);
    indexSlider.removeListener (this);
    for (auto& b : buttons)
    {
        b.removeListener (this);
        b.setLookAndFeel (nullptr);
    }
}

void SamplerPanelSelButton::bindToTree (juce::ValueTree settings)
{
    // An invalid tree leaves the existing binding untouched. Once bound, a change of the stored
    // page arrives in sliderValueChanged().
    if (settings.isValid())
        binder->bindSlider (settings, StateKeys::Grid::samplerPage, (double) StateKeys::Grid::samplerPageDefault, { 0.0, 1.0, 1.0 },
                            indexSlider);
}

void SamplerPanelSelButton::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float top = 0.5f + (h - 0.99f * h) / 2.0f, bh = 0.495f * h;
    for (int i = 0; i < 2; ++i)
        GridPages::setBoundsRounded (buttons[i], 0.0f, top + (float) i * bh, w, bh);
}

void SamplerPanelSelButton::timerCallback (int timerId)
{
    if (timerId != syncTimer)
        return;
    const int index = (int) indexSlider.getValue();
    // A click sets currentIndex before it moves the slider, so the timer started by that move
    // finds equal values here and does nothing. Only an index that came from elsewhere gets past
    // this line.
    if (index == currentIndex || index < 0 || index > 1)
        return;
    currentIndex = index;
    // The silent toggle does not run buttonClicked(), so the index is not written back. That is
    // why the tab has to be switched directly below; the track page host is not told on this path.
    buttons[index].setToggleState (true, juce::dontSendNotification);
    // The page follows a stored selection too, so that button and page never disagree.
    if (auto* panel = findParentComponentOfClass<SamplerPanel>())
        panel->pages.setCurrentTabIndex (index);
}

void SamplerPanelSelButton::sliderValueChanged (juce::Slider*)
{
    // Starting the timer again restarts its 100 ms, so a quick series of changes leads to one
    // update. The callback reads the slider itself, so the last value counts.
    startTimer (syncTimer, 100);
}

void SamplerPanelSelButton::buttonClicked (juce::Button* b)
{
    // In a radio group the button being switched off can report as well; only the one that is now
    // on selects a page.
    if (b == nullptr || ! b->getToggleState())
        return;
    const auto stored = b->getProperties()["index"];
    if (stored.isVoid())
        return;
    const int index = (int) stored;
    if (index < 0 || index == currentIndex)
        return;
    // This must come before setValue(), which notifies synchronously, and before
    // showSelectedPage(), which reads currentIndex to pick the tab.
    currentIndex = index;
    indexSlider.setValue (index, juce::sendNotificationSync);
    if (auto* panel = findParentComponentOfClass<SamplerPanel>())
        panel->showSelectedPage();
}

//==================================================================================================
SamplerMainPrmPanel::SamplerMainPrmPanel (int track, juce::ValueTree root, MasterData* data, GridSeqData* grid, ThumbnailSet* thumbnails,
                                          EditorServices* services)
    : buttonPanel (track, root, sp::gridOf (grid, data)), pitchPanel (track, root, sp::gridOf (grid, data), thumbnails, services),
      filterPanel (track, root, data, sp::gridOf (grid, data), services), envPanel (track, root, sp::gridOf (grid, data), services)
{
    // The background goes in first so that it lies behind the panels.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &background, &buttonPanel, &pitchPanel, &filterPanel, &envPanel })
        addAndMakeVisible (c);
}

void SamplerMainPrmPanel::setStateTree (juce::ValueTree root)
{
    buttonPanel.setStateTree (root);
    pitchPanel.setStateTree (root);
    filterPanel.setStateTree (root);
    envPanel.setStateTree (root);
}

void SamplerMainPrmPanel::resized()
{
    background.setBounds (getLocalBounds());
    // One pixel is taken off and the drawing starts at 0.5, so it ends half a pixel inside the
    // right and bottom edges. An empty component yields 0 instead of a negative size.
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float g = juce::jmax (0.075f * h, 1.0f), u = 0.16f * h;
    const float s = 0.032f * w, r = w - s;

    // With w = 1000 and h = 100, s is 32 and the gap 7.5. Pitch gets a piece of 322.7 and is drawn
    // from 40 with a width of 315.2.
    sp::SectionCursor left { 0.5f + s, g };
    const auto pitch = left.take (r / 3.0f, h);
    // The envelope section: as wide as the pitch section's net width, at the right end.
    const float rightPiece = pitch.getWidth();
    // That width becomes the envelope's piece, so the envelope is drawn one gap narrower than
    // pitch: in the example from 692.8, 307.7 wide.
    sp::SectionCursor right { 0.5f + s + r - rightPiece, g };
    const auto env = right.take (rightPiece, h);
    sp::SectionCursor middle { left.x, g };
    // The filter takes what lies between the two, here a piece of 330.2. The clamp covers a page
    // too narrow to leave any room.
    const auto filter = middle.take (juce::jmax (0.5f + s + r - rightPiece - left.x, 0.0f), h);
    sections[0] = pitch;
    sections[1] = filter;
    sections[2] = env;

    juce::Path fill;
    fill.addRoundedRectangle (0.5f, 0.5f, s, h, 1.0f);
    for (const auto& sec : sections)
        fill.addRoundedRectangle (sec, 1.0f);
    // The dividers are added after stroking, as thin filled rectangles, so they are not themselves
    // outlined.
    auto outline = sp::stroked (fill, 0.5f);
    for (const auto& sec : sections)
    {
        // Each section gets a vertical line between caption band and controls, and a horizontal
        // one across the controls at half height.
        outline.addRectangle (sec.getX() + u, 1.5f, 0.5f, h - 2.0f);
        outline.addRectangle (sec.getX() + u + 0.5f, 0.5f * h + 0.375f, sec.getWidth() - u - 1.0f, 0.25f);
    }
    background.setBackgroundPaths (fill, sp::fillColour, outline, sp::outlineColour, {}, sp::thirdColour);

    // Captions in the order pitch, filter, envelope (sections 1, 3, 2 from the left).
    const juce::Rectangle<int> bands[3] = { sp::labelBand (pitch.getX(), u, h), sp::labelBand (filter.getX(), u, h),
                                            sp::labelBand (env.getX(), u, h) };
    background.layoutSectionLabels (bands);

    buttonPanel.setBounds (2, 2, juce::jmax ((int) (s - 2.0f), 0), juce::jmax ((int) (h - 2.0f), 0));
    auto place = [&] (juce::Component& c, juce::Rectangle<float> sec)
    { GridPages::setBoundsRounded (c, sec.getX() + u + 1.0f, 2.0f, sec.getWidth() - u - 2.0f, h - 2.0f); };
    place (pitchPanel, pitch);
    place (filterPanel, filter);
    place (envPanel, env);
}

//==================================================================================================
SamplerFxPrmPanel::SamplerFxPrmPanel (int track, juce::ValueTree root, MasterData* data, GridSeqData* grid, EditorServices* services)
    : background (track, root), orderPanel (track, root), tiltPanel (track, root), compPanel (track, root, data),
      lofiPanel (track, root, services), rmPanel (track, root, services), sendPanel (track, root, sp::gridOf (grid, data), services)
{
    for (juce::Component* c :
         std::initializer_list<juce::Component*> { &background, &orderPanel, &tiltPanel, &compPanel, &lofiPanel, &rmPanel, &sendPanel })
        addAndMakeVisible (c);
    // Toggling a switch greys out or revives its section at once, whether the change comes from a
    // click or from the state tree.
    for (int i = 0; i < 4; ++i)
        background.powerButtons[i].onStateChange = [this, i] { updateSectionEnablement (i); };
    // The background bound its switches in its own constructor, before these callbacks existed, so
    // the first state must be applied by hand.
    for (int i = 0; i < 4; ++i)
        updateSectionEnablement (i);
}

SamplerFxPrmPanel::~SamplerFxPrmPanel()
{
    // The callbacks capture this page and must not fire while its panels are being destroyed.
    for (auto& b : background.powerButtons)
        b.onStateChange = nullptr;
}

void SamplerFxPrmPanel::setStateTree (juce::ValueTree root)
{
    background.setStateTree (root);
    orderPanel.setStateTree (root);
    tiltPanel.setStateTree (root);
    compPanel.setStateTree (root);
    lofiPanel.setStateTree (root);
    rmPanel.setStateTree (root);
    sendPanel.setStateTree (root);
    // onStateChange reports only changes, so the enablement is applied again for switches that
    // kept their state under the new tree.
    for (int i = 0; i < 4; ++i)
        updateSectionEnablement (i);
}

void SamplerFxPrmPanel::updateSectionEnablement (int section)
{
    // The order must match background.powerButtons. Other section numbers are ignored, and the
    // send panel is left out because it has no switch.
    juce::Component* panels[] = { &tiltPanel, &compPanel, &lofiPanel, &rmPanel };
    if (section >= 0 && section < 4)
        panels[section]->setEnabled (background.powerButtons[section].getToggleState());
}

void SamplerFxPrmPanel::updateControlStates()
{
    sendPanel.updateControlStates();
}

void SamplerFxPrmPanel::resized()
{
    background.setBounds (getLocalBounds());
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    // With w = 1000, s is 60 and e is 94.
    const float s = 0.06f * w, e = 0.1f * (w - s), g = juce::jmax (0.075f * h, 1.0f), u = 0.16f * h;

    sp::SectionCursor row { 0.5f + s, g };
    const float pieces[] = { 2.2f * e, 2.3f * e, 2.6f * e, 1.8f * e };
    for (int i = 0; i < 4; ++i)
        sections[i] = row.take (pieces[i], h);
    // The first four pieces add up to 8.9 e, so the send section gets the remaining 1.1 e: 103.4
    // in the example with w = 1000.
    sections[4] = row.take (juce::jmax (0.5f + w - row.x, 0.0f), h);

    juce::Path fill;
    fill.addRoundedRectangle (0.5f, 0.5f, s, h, 1.0f);
    for (const auto& sec : sections)
        fill.addRoundedRectangle (sec, 1.0f);
    auto outline = sp::stroked (fill, 0.5f);
    for (int i = 0; i < 5; ++i)
    {
        const auto& sec = sections[i];
        outline.addRectangle (sec.getX() + u, 1.5f, 0.5f, h - 2.0f);
        if (i < 4)
        {
            // The compressor's divider sits lower than the others: at h = 100 it is centred on 68
            // instead of 50.25. The send section has no horizontal divider.
            const float y = i == 1 ? 0.68f * h : 0.5f * h + 0.25f;
            outline.addRectangle (sec.getX() + u + 0.5f, y - 0.25f, sec.getWidth() - u - 1.0f, 0.5f);
        }
    }
    background.setBackgroundPaths (fill, sp::fillColour, outline, sp::outlineColour, {}, sp::thirdColour);

    // The sixth band stays empty; it is there only because layoutSectionControls() takes six.
    juce::Rectangle<int> bands[6];
    for (int i = 0; i < 5; ++i)
        bands[i] = sp::labelBand (sections[i].getX(), u, h);
    background.layoutSectionControls (bands);

    orderPanel.setBounds (2, 2, juce::jmax ((int) (s - 2.0f), 0), juce::jmax ((int) (h - 2.0f), 0));
    // The panels are listed in the order of sections, from left to right.
    juce::Component* panels[] = { &tiltPanel, &compPanel, &lofiPanel, &rmPanel, &sendPanel };
    for (int i = 0; i < 5; ++i)
        GridPages::setBoundsRounded (*panels[i], sections[i].getX() + u + 1.0f, 2.0f, sections[i].getWidth() - u - 2.0f, h - 2.0f);
}

//==================================================================================================
SamplerPanel::SamplerPanel (int track, juce::ValueTree root, MasterData* data, GridSeqData* grid, ThumbnailSet* thumbnails,
                            EditorServices* services)
    : trackIndex (sp::clampedTrack (track)), mainPage (track, root, data, grid, thumbnails, services),
      fxPage (track, root, data, grid, services)
{
    addAndMakeVisible (background);
    setUpPanelLabel (trackNameLabel, StateKeys::Grid::trackNameDefault (trackIndex), juce::Colour (0xffd0d0d0), 0.8f, "Medium",
                     juce::Justification::centred, *this);
    trackNameLabel.setLookAndFeel (&plainLook.get());
    addAndMakeVisible (pageSelector);
    GridPages::setUpToggle (modPageButton, "MOD", "Shows the track's modulation sources", *buttonLook, *this);
    modPageButton.onClick = [this] { toggleModulationPage(); };

    // The pages are members, so the tab component is told not to delete them.
    pages.addTab ("main", juce::Colours::transparentBlack, &mainPage, false);
    pages.addTab ("fx", juce::Colours::transparentBlack, &fxPage, false);
    addAndMakeVisible (pages);
    // The selector is bound only through setStateTree(), so the constructor has to call it even
    // though the pages were already given the root.
    setStateTree (root);
}

SamplerPanel::~SamplerPanel()
{
    modPageButton.onClick = nullptr;
    // The tabs let go of the pages before the members are destroyed.
    pages.clearTabs();
    trackNameLabel.setLookAndFeel (nullptr);
    modPageButton.setLookAndFeel (nullptr);
}

void SamplerPanel::setStateTree (juce::ValueTree root)
{
    mainPage.setStateTree (root);
    fxPage.setStateTree (root);
    // The selected page is kept in the track's settings, while the effect switches are bound in
    // the track's parameter tree.
    pageSelector.bindToTree (GridPages::trackSettings (root, trackIndex));
}

void SamplerPanel::updateControlStates()
{
    mainPage.buttonPanel.updateControlStates();
    mainPage.pitchPanel.updateControlStates();
    mainPage.envPanel.updateControlStates();
    mainPage.filterPanel.updateControlStates();
    fxPage.updateControlStates();
}

void SamplerPanel::selectPage (float page)
{
    // The value is truncated and then clamped: 1.9 selects the effects page and -3 the main page.
    const int p = juce::jlimit (0, 1, (int) page);
    // The synchronous notification runs buttonClicked(), which stores the index and shows the page
    // before this call returns. If the button is already on, nothing happens.
    pageSelector.buttons[p].setToggleState (true, juce::sendNotificationSync);
}

void SamplerPanel::showSelectedPage()
{
    const int page = juce::jlimit (0, 1, pageSelector.currentIndex);
    pages.setCurrentTabIndex (page);
    // A page chosen by command is not reported back to the host; only the user's own choice is
    // passed on.
    if (selectingFromCommand)
        return;
    if (auto* host = findParentComponentOfClass<GridTrackPageHost>())
        host->syncTrackPageSections (trackIndex, page);
}

void SamplerPanel::toggleModulationPage()
{
    // Without a host above this panel the switch changes its look but no page.
    if (auto* host = findParentComponentOfClass<GridTrackPageHost>())
        host->showTrackPage (modPageButton.getToggleState(), trackIndex, 0);
}

void SamplerPanel::resized()
{
    background.setBounds (getLocalBounds());
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float s = 0.055f * w;
    juce::Path fill;
    fill.addRoundedRectangle (0.5f, 0.5f, s, h, 1.0f);
    background.setBackgroundPaths (fill, sp::fillColour, sp::stroked (fill, 0.5f), sp::outlineColour, {}, sp::thirdColour);

    const float g = juce::jmax (0.075f * h, 1.0f);
    // The tab bar is hidden because the selector takes its place.
    if (pages.getTabBarDepth() != 0)
        pages.setTabBarDepth (0);
    // With w = 1000 and h = 100 the strip is 55 wide, and the pages start at 63 and are 937.5
    // wide.
    const float px = 0.5f + s + juce::jmin (0.05f * (w - s), g);
    GridPages::setBoundsRounded (pages, px, 0.0f, (0.5f + w) - px, h);

    const float hx = juce::jmax (0.08f * s, 1.0f), vy = juce::jmax (0.03f * h, 1.0f);
    const float x0 = 0.5f + hx, y0 = 0.5f + vy, iw = s - 2.0f * hx, ih = h - 2.0f * vy;
    GridPages::setBoundsRounded (trackNameLabel, x0, y0, iw, 0.24f * ih);
    // The name takes the top 24 percent of the strip's inner height. The rest is split into a
    // lower part q for the MOD switch and the space above it for the selector. At h = 100 the
    // selector runs from about 30 to 65 and the switch from about 75 to 93.5.
    const float ry = y0 + 0.24f * ih, rh = 0.76f * ih, q = 0.37f * rh;
    GridPages::setBoundsRounded (modPageButton, x0 + 1.0f, ry + rh - 0.85f * q, iw - 2.0f, 0.7f * q);
    const float sh = (rh - q) * 0.96f;
    GridPages::setBoundsRounded (pageSelector, x0 + 0.05f * iw, ry + 0.09f * sh, iw - 0.1f * iw, sh - 0.18f * sh);
}

void SamplerPanel::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case refreshTrackName:
        {
            // The name travels as a property of this component, so a sender must set it before the
            // command is handled. Without it the track's default name is shown.
            const auto name = getProperties()[StateKeys::Grid::trackName];
            trackNameLabel.setText (name.isVoid() ? StateKeys::Grid::trackNameDefault (trackIndex) : name.toString(),
                                    juce::dontSendNotification);
            break;
        }
        // Set silently, so onClick does not run and the host is not asked to show the page again.
        case showModulationOn: modPageButton.setToggleState (true, juce::dontSendNotification); break;
        case refreshControls: updateControlStates(); break;
        case showMainPage:
        case showFxPage:
        {
            // The flag holds only for this block. That is enough because selectPage() reaches
            // showSelectedPage() synchronously.
            const juce::ScopedValueSetter<bool> fromCommand (selectingFromCommand, true);
            // The subtraction requires showFxPage to be exactly one more than showMainPage.
            selectPage ((float) (commandId - showMainPage));
            break;
        }
        default: break;
    }
}
