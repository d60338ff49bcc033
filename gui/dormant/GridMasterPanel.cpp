/*
 * Lays out the mixer strips and ties four section buttons to four tabbed pages. A click records
 * the section, writes it to the slider and asks the enclosing MasterPanel to show the page. A
 * slider change takes the other way: it starts a short timer, which then only lights the matching
 * button. currentSection is what both ways compare against, so a click's own slider change ends
 * there without effect.
 */
#include "gui/dormant/GridMasterPanel.h"

namespace grid_master_panel
{
static juce::Rectangle<int> nearest (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
}

//==================================================================================================
MixerPanel::MixerPanel()
{
    // The strips array owns the units, and its index is the track number that stripOfTrack relies
    // on.
    for (int t = 0; t < 16; ++t)
        addAndMakeVisible (strips.add (new MixerUnitPanel (t)));
}

void MixerPanel::setStateTree (juce::ValueTree root)
{
    for (auto* s : strips)
        s->setStateTree (root);
}

void MixerPanel::resized()
{
    // Each strip gets an equal share less 2 units on both sides: at width 960 the share is 60, so
    // strip 1 starts at 62 and is 56 wide.
    const float c = (float) getWidth() / (float) strips.size(), H = (float) juce::jmax (getHeight() - 2, 0);
    for (int t = 0; t < strips.size(); ++t)
        strips[t]->setBounds (grid_master_panel::nearest ((float) t * c + 2.0f, 1.0f, juce::jmax (c - 4.0f, 0.0f), H));
}

//==================================================================================================
MasterPanelSelButton::MasterPanelSelButton()
{
    const auto& p = *palette;
    const char* texts[] = { "MIXER", "DELAY", "REVERB", "MFX" };
    const char* tips[] = { "Shows the mixer", "Shows the Send FX1(Delay) Panel", "Shows the Send FX2(Reverb) Panel",
                           "Shows the Master FX" };
    for (int i = 0; i < numSections; ++i)
    {
        auto& b = buttons[(size_t) i];
        setUpSelectorButton (b, texts[i], 0.62f, 2.0f, p.selectorOn, p.selectorOff, p.selectorTextOn, p.selectorTextOff, *this);
        b.setLookAndFeel (&look.get());
        b.onColourBase = p.selectorOn;
        b.offColourBase = p.selectorOff;
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        // The index stored on the button lets one handler serve all four.
        b.getProperties().set ("index", i);
        b.setTooltip (tips[i]);
        b.addListener (this);
    }
    // Matches the starting currentSection of 0, and sends nothing because no page needs switching
    // yet.
    buttons[0].setToggleState (true, juce::dontSendNotification);

    sectionSlider.setRange (0.0, numSections - 1, 1.0);
    sectionSlider.addListener (this);
    // The slider is heard both directly and through its value object. Both handlers restart the
    // same timer, so one change heard twice is still followed once.
    sectionSlider.getValueObject().addListener (this);
}

MasterPanelSelButton::~MasterPanelSelButton()
{
    stopTimer (followTimer);
    attachment.reset();
    sectionSlider.removeListener (this);
    sectionSlider.getValueObject().removeListener (this);
    for (auto& b : buttons)
    {
        b.removeListener (this);
        // The shared look can go with its last user, so no button may keep pointing to it.
        b.setLookAndFeel (nullptr);
    }
}

void MasterPanelSelButton::resized()
{
    const float W = (float) getWidth(), a = (float) juce::jmax (getHeight() - 1, 0);
    const float bh = 0.17f * a, gap = 0.1f * a;
    // Four buttons and three gaps fill 0.98 of a, and the rest is split above and below: with a at
    // 200, buttons are 34, gaps 20 and the first y is 2.5.
    float y = (a - 4.0f * bh - 3.0f * gap) * 0.5f + 0.5f;
    for (auto& b : buttons)
    {
        b.setBounds (grid_master_panel::nearest (0.0f, y, juce::jmax (W - 1.0f, 0.0f), bh));
        y += bh + gap;
    }
}

void MasterPanelSelButton::buttonClicked (juce::Button* b)
{
    if (b == nullptr || ! b->getToggleState())
        return;
    const int index = (int) b->getProperties().getWithDefault ("index", -1);
    if (index == currentSection || index < 0)
        return;
    // Set before the slider, so the timer that the slider starts finds the section already current
    // and leaves the buttons alone.
    currentSection = index;
    sectionSlider.setValue (index, juce::sendNotification);
    // Outside a MasterPanel this finds nothing, and only the slider and the index change.
    if (auto* panel = findParentComponentOfClass<MasterPanel>())
        panel->showSelectedPage();
}

void MasterPanelSelButton::sliderValueChanged (juce::Slider*)
{
    // Starting a running timer resets its countdown, so a burst of changes is handled once, 100 ms
    // after the last.
    startTimer (followTimer, 100);
}

void MasterPanelSelButton::valueChanged (juce::Value&)
{
    startTimer (followTimer, 100);
}

void MasterPanelSelButton::timerCallback (int timerId)
{
    if (timerId != followTimer)
        return;
    // Stopping first makes the timer run once per change.
    stopTimer (followTimer);
    const auto value = sectionSlider.getValue();
    // Values outside the sections become -1 and are ignored: 2.0 gives 2, 4.0 gives -1.
    const int index = value >= 0.0 && value < (double) numSections ? (int) value : -1;
    // Only the four buttons there are can turn on.
    if (index != currentSection && index >= 0)
    {
        currentSection = index;
        buttons[(size_t) index].setToggleState (true, juce::dontSendNotification);
    }
}

//==================================================================================================
MasterPanel::MasterPanel (juce::AudioProcessorValueTreeState& parameters, MasterData* data)
    : sendDelay (parameters, data, nullptr, false), sendReverb (parameters, data, nullptr, false),
      masterEffects (parameters, data, nullptr, false)
{
    // Tab order must match the button order, because currentSection serves directly as the tab
    // index. The pages are members, so the tabs are told not to delete them.
    pages.addTab ("Mixer", juce::Colours::transparentBlack, &mixer, false);
    pages.addTab ("Delay", juce::Colours::transparentBlack, &sendDelay, false);
    pages.addTab ("Reverb", juce::Colours::transparentBlack, &sendReverb, false);
    pages.addTab ("Master", juce::Colours::transparentBlack, &masterEffects, false);
    addAndMakeVisible (pages);
    addAndMakeVisible (selector);
    showSelectedPage();
}

MasterPanel::~MasterPanel()
{
    // `pages` is declared before the four page members and so is destroyed after them; emptying it
    // here keeps it from holding pages that are gone.
    pages.clearTabs();
}

void MasterPanel::setStateTree (juce::ValueTree root)
{
    // The master effects page is given no tree; it gets only the parameters and data from the
    // constructor.
    state = root;
    mixer.setStateTree (root);
    sendDelay.setStateTree (root);
    sendReverb.setStateTree (root);
}

void MasterPanel::showSelectedPage()
{
    pages.setCurrentTabIndex (juce::jlimit (0, 3, selector.currentSection));
}

void MasterPanel::resized()
{
    const float W = (float) juce::jmax (getWidth() - 2, 0), H = (float) juce::jmax (getHeight() - 2, 0);
    // With W at 1000, g is 6 and rest 994. The selector is then about 45 wide at x 7, and the
    // pages start near 61 and are about 940 wide.
    const float g = juce::jmin (W, 0.006f * W), rest = W - g;
    const float s = juce::jmin (rest, 0.045f * rest);
    selector.setBounds (grid_master_panel::nearest (1.0f + g, 1.0f + 0.15f * H, s, juce::jmax (H - 0.3f * H, 0.0f)));
    const float gs = juce::jmin (rest - s, 0.2f * s);
    pages.setTabBarDepth (0);
    pages.setBounds (grid_master_panel::nearest (1.0f + g + s + gs, 1.0f, rest - s - gs, H));
}
