/*
 * Turns clicks, bound values and panel sizes into lane selection and layout for four components of
 * the step-lane area. In the track selector a click is written to a hidden slider; a change of the
 * slider or of a bound value schedules one asynchronous update, which sets the toggles and hands
 * the track to the step page above. The lane list calls straight into its owner, while the action
 * popup only places its buttons. Both popups hold a safe pointer to their owner and, when flagged
 * as open, start its timer 0 from their destructors, where they also detach their buttons from the
 * shared look.
 */
#include "gui/dormant/ConnectLaneAndPopups.h"

#include "gui/dormant/IndexButtonRow.h"
#include "gui/step/StepModeMainPanel.h"

namespace connect_lane_and_popups
{
// The button keeps a pointer to the look without owning it, so the caller must clear it before the
// look goes. The button also becomes visible here, so hiding one has to come after this call.
static void setUpItem (juce::TextButton& b, const juce::String& text, juce::LookAndFeel& look, juce::Component& parent)
{
    b.setButtonText (text);
    b.setLookAndFeel (&look);
    b.getProperties().set (ZvStyle::fontsizeKey, 0.6);
    parent.addAndMakeVisible (b);
}

/** Ends the owner's popup state 200 ms later (its timer 0 stops itself and does the rest). */
template <typename Owner>
void endOwnersPopup (Owner* owner, bool popupOpen)
{
    // A deleted owner arrives here as null, and then no timer is started.
    if (popupOpen && owner != nullptr)
        owner->startTimer (0, 200);
}
}

namespace dlp = connect_lane_and_popups;

//==================================================================================================
ConnectLane::ConnectLane (MasterData* model) : LanePanelBase (model)
{
    addAndMakeVisible (labelBackground);
    labelBackground.setFill (palette->stepCell);
    addAndMakeVisible (labelText);
    labelText.setFill (juce::Colour (0xffc0c0c0));
    addAndMakeVisible (stepRow);
    setUpDiceButton();
}

void ConnectLane::attachToTree (juce::ValueTree tree, const StateKeys::StepRow& row)
{
    // An invalid tree leaves an earlier binding in place.
    if (tree.isValid())
        stepRow.attachToTree (tree, row, 0, false);
}

void ConnectLane::applyMenuAction (int action)
{
    // shiftSteps takes the direction counted from laneShiftLeft: action 2 passes 0, action 3
    // passes 1.
    if (action == laneShiftLeft || action == laneShiftRight)
        stepRow.shiftSteps (action - laneShiftLeft);
}

void ConnectLane::resized()
{
    // The step area is served first, from the right edge; the label gets the remainder. At 1100 by
    // 30 the row starts at x 172 and the label box is 168 wide. In a panel of 928 or less the
    // label shrinks to nothing instead of going negative.
    const int w = getWidth(), h = getHeight();
    const int rowW = juce::jmin (w, stepAreaWidth);
    stepRow.setBounds (w - rowW, 0, rowW, h);

    const int area = juce::jmax (w - rowW, 0), c = area - juce::jmin (area, 4);
    juce::Path background;
    background.addRoundedRectangle (0.0f, 1.0f, (float) c, (float) juce::jmax (h - 2, 0), 1.0f);
    labelBackground.setPath (background);

    const int inner = juce::jmax (c - 8, 0), m = juce::jmin (inner, 2), rest = inner - m;
    const int t = rest / 2, titleH = juce::jmax (h - 6, 0);
    labelText.setPath (stepLaneTextPath ("Connect", "Medium", 11.0f, { (float) (4 + m), 3.0f, (float) t, (float) titleH },
                                         juce::Justification::centredLeft));
    // The dice button is right-aligned in the half after the title, with a side taken from the
    // title height. At 1100 by 30, t and after are 79 and b is 26, so the button covers x 140 to
    // 162.
    const int after = rest - t, b = juce::jmin (after, (int) ((float) titleH * 1.1f));
    diceButton.setBounds (4 + m + t + (after - b) + 2, 5, juce::jmax (b - 4, 0), juce::jmax (titleH - 4, 0));
}

//==================================================================================================
TrkButton::TrkButton()
{
    for (int i = 0; i < numTracks; ++i)
    {
        auto& b = buttons[i];
        b.setButtonText (juce::String (i + 1));
        b.setTooltip ("Selects step track " + juce::String (i + 1));
        b.setClickingTogglesState (true);
        b.setRadioGroupId (1);
        b.setLookAndFeel (&look.get());
        b.addListener (this);
        addAndMakeVisible (b);
    }
    buttons[0].setToggleState (true, juce::dontSendNotification);
    // The range begins at -1 so that the slider can also hold "no track".
    indexSlider.setRange (-1.0, (double) (numTracks - 1), 1.0);
    indexSlider.setValue (0.0, juce::dontSendNotification);
    IndexButtonRow::listenToSlider (*this, indexSlider);
}

TrkButton::~TrkButton()
{
    IndexButtonRow::release (*this, indexSlider, buttons);
}

void TrkButton::attachToTree (juce::ValueTree tree, const juce::Identifier& property)
{
    IndexButtonRow::attachToTree (*this, *binder, indexSlider, tree, property, -1.0, (double) (numTracks - 1));
}

void TrkButton::resized()
{
    // The width is cut to whole pixels and the remainder is split to centre the row: at w = 105, c
    // is 20 and x0 is 2, so the buttons end at 102.
    const int w = getWidth(), h = getHeight();
    const int c = (int) ((float) (w - 2) * 0.2f);
    const int x0 = 1 + (int) ((float) (w - 2 - 5 * c) * 0.5f);
    for (int i = 0; i < numTracks; ++i)
        buttons[i].setBounds (x0 + i * c, 1, juce::jmax (c, 0), juce::jmax (h - 2, 0));
}

void TrkButton::buttonClicked (juce::Button*)
{
    // Reads the group's toggles, not the button passed in; with none on, the slider stays as it
    // is. Setting the value it already holds notifies nobody, so clicking the current track starts
    // no update.
    for (int i = 0; i < numTracks; ++i)
        if (buttons[i].getToggleState())
        {
            indexSlider.setValue (i, juce::sendNotificationSync);
            return;
        }
}

void TrkButton::sliderValueChanged (juce::Slider*)
{
    // Several changes before the message loop runs end in one update, which reads the slider's
    // value at that time.
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void TrkButton::valueChanged (juce::Value&)
{
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void TrkButton::handleAsyncUpdate()
{
    const int i = juce::roundToInt (indexSlider.getValue());
    // -1 (no track) and anything outside the five tracks change nothing.
    if (! juce::isPositiveAndBelow (i, numTracks))
        return;
    // Set without notification, or the toggles would call buttonClicked and write the slider
    // again.
    for (int j = 0; j < numTracks; ++j)
        buttons[j].setToggleState (j == i, juce::dontSendNotification);
    selectedIndex = i;
    if (auto* page = findParentComponentOfClass<StepMode_MainPanel>())
        page->selectTrack (i, true);
}

//==================================================================================================
PrmAddPopup::PrmAddPopup (StepPrmLane_LaneAddPanel* ownerPanel) : owner (ownerPanel)
{
    for (int k = 0; k < numItems; ++k)
    {
        auto& b = buttons[k];
        // Names are counted from 1 and kinds from 0: the first button shows itemName (1) and
        // reports kind 0.
        dlp::setUpItem (b, StepPrmLane_LaneAddPanel::itemName (k + 1), look.get(), *this);
        b.onClick = [this, k]
        {
            if (owner == nullptr)
                return;
            // The entry is selected before the owner hears of the click. A kind without an entry
            // is still reported.
            if (auto* item = owner->itemForKind (k))
                item->setSelected (true);
            owner->onItemClicked (k);
        };
    }
}

PrmAddPopup::~PrmAddPopup()
{
    dlp::endOwnersPopup (owner.getComponent(), ownerPopupOpen);
    for (auto& b : buttons)
    {
        // The callback captures this popup, so it is dropped along with the look.
        b.onClick = nullptr;
        b.setLookAndFeel (nullptr);
    }
}

void PrmAddPopup::resized()
{
    const int w = getWidth(), h = getHeight();
    for (int k = 0; k < numItems; ++k)
    {
        const int top = 4 + rowHeight * k;
        // Rows that do not fit are cut, then collapse to zero height. The full list needs 224
        // pixels; at h = 100, row 4 starts at 84 and keeps 16, and row 5 gets none.
        const int row = juce::jlimit (0, rowHeight, h - top);
        buttons[k].setBounds (2, top + 1, juce::jmax (w - 4, 0), juce::jmax (row - 2, 0));
    }
}

//==================================================================================================
PrmLanePopupMenuPanel::PrmLanePopupMenuPanel (PrmItem* ownerItem, int mode) : layoutMode (mode), owner (ownerItem)
{
    const char* const a[] = { "Randomize", "Reset", "<", ">" };
    const char* const b[] = { "Copy", "Paste" };
    const char* const c[] = { "Fill", "Clear", "Invert", "Thin" };
    for (int i = 0; i < 4; ++i)
        dlp::setUpItem (groupA[i], a[i], look.get(), *this);
    for (int i = 0; i < 2; ++i)
        dlp::setUpItem (groupB[i], b[i], look.get(), *this);
    for (int i = 0; i < 4; ++i)
        dlp::setUpItem (groupC[i], c[i], look.get(), *this);
    // setUpItem has shown each button, so groups unused by this layout are hidden afterwards.
    // Group A stays visible in any mode.
    for (auto& button : groupB)
        button.setVisible (layoutMode == 2 || layoutMode == 4);
    for (auto& button : groupC)
        button.setVisible (layoutMode == 4);
}

PrmLanePopupMenuPanel::~PrmLanePopupMenuPanel()
{
    dlp::endOwnersPopup (owner.getComponent(), ownerPopupOpen);
    for (auto* group :
         { &groupA[0], &groupA[1], &groupA[2], &groupA[3], &groupB[0], &groupB[1], &groupC[0], &groupC[1], &groupC[2], &groupC[3] })
        group->setLookAndFeel (nullptr);
}

void PrmLanePopupMenuPanel::resized()
{
    const int ww = juce::jmax (getWidth() - 8, 0), hh = juce::jmax (getHeight() - 8, 0);
    const int x = 4, half = ww / 2, rightX = x + half + 5, rightW = juce::jmax (ww - half - 5, 0);
    int y = 6;
    // Places two buttons side by side with a 5-pixel gap and moves y past them, so the order of
    // calls is the order of rows. At a panel width of 208 the left one covers 4 to 104, the right
    // one 109 to 204.
    auto pair = [&] (juce::TextButton& left, juce::TextButton& right, int rowH)
    {
        left.setBounds (x, y, half, juce::jmax (rowH, 0));
        right.setBounds (rightX, y, rightW, juce::jmax (rowH, 0));
        y += juce::jmax (rowH, 0) + 4;
    };

    if (layoutMode == 1)
    {
        // A third of the height less the 4-pixel gap: hh = 120 gives 39 - 4 = 35, with rows at 6,
        // 45 and 84.
        const int rowH = juce::jmax (juce::jmin (hh, (int) ((float) hh * 0.3333f)) - 4, 0);
        groupA[0].setBounds (x, y, ww, rowH);
        y += rowH + 4;
        groupA[1].setBounds (x, y, ww, rowH);
        y += rowH + 4;
        pair (groupA[2], groupA[3], rowH);
    }
    else if (layoutMode == 2)
    {
        const int rowH = juce::jmax (juce::jmin (hh, (int) ((float) hh * 0.3333f)) - 4, 0);
        pair (groupA[0], groupA[1], rowH);
        pair (groupB[0], groupB[1], rowH);
        pair (groupA[2], groupA[3], rowH);
    }
    else if (layoutMode == 4)
    {
        const int rowH = juce::jmin (hh, (int) ((float) hh * 0.207f));
        pair (groupA[0], groupA[1], rowH);
        pair (groupB[0], groupB[1], rowH);
        pair (groupC[0], groupC[1], rowH);
        pair (groupC[2], groupC[3], rowH);
        // The last pair takes what the four before it left, so it must be placed last. With hh =
        // 200 those are 41 high, y has reached 186 and 18 pixels remain.
        pair (groupA[2], groupA[3], juce::jmax (4 + hh - y, 0));
    }
}
