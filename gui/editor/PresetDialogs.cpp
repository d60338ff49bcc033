/*
 * Lays out, paints and answers clicks for the editor's message window and its save and MIDI-learn
 * dialogs. Sizes are fractions of the component's current size, cut down to whole pixels, so each
 * resized method recomputes the rectangles that the paint methods and buttons use. The message
 * window closes through the editor that contains it, whereas the dialogs' buttons dismiss the
 * call-out box around them. Only the overwrite dialog goes on to call the editor, with values
 * copied before the dismissal.
 */
#include "gui/editor/PresetDialogs.h"

#include "gui/editor/Zelmo2AudioProcessorEditor.h"

namespace preset_dialogs
{
namespace
{
    // The 10.0f is only a starting height that withPointHeight replaces. The floor of 0.1 keeps
    // the font height above zero while a component still has no size.
    juce::Font mediumBold (float pointHeight)
    {
        return juce::Font ("Medium", "Bold", 10.0f).withPointHeight (juce::jmax (pointHeight, 0.1f));
    }

    // Keeps widths and heights valid when the insets are larger than a very small component: a
    // width of 10 with insets of 8 gives 0 instead of -6.
    int nonNegative (int v)
    {
        return juce::jmax (v, 0);
    }

    /** Two buttons of `width` at the left and right ends of `row`; their rectangles are kept. */
    void placeButtonPair (juce::Rectangle<int> row, int width, juce::Array<juce::Rectangle<int>>& areas,
                          std::array<juce::TextButton, 2>& buttons)
    {
        // Emptied first because every resize comes through here; otherwise areas[0] and areas[1]
        // would remain the rectangles of the first layout.
        areas.clearQuick();
        areas.add (row.withWidth (width));
        areas.add (row.withX (row.getRight() - width).withWidth (width));
        for (int i = 0; i < 2; ++i)
            buttons[(size_t) i].setBounds (areas[i]);
    }
}
}

//==================================================================================================
ZvMessageWindow::ZvMessageWindow (const juce::String& t, const juce::String& second, float factor, juce::Colour outline,
                                  juce::Colour textCol)
    : sizeFactor (factor), text (t), secondText (second), outlineColour (outline), textColour (textCol)
{
    // An opaque component must cover its whole area, which paint does by filling it with black
    // first.
    setOpaque (true);
}

void ZvMessageWindow::resized()
{
    using preset_dialogs::nonNegative;
    // The inset comes from the height on all four sides. At 600 x 200 it is 70, so the box is 460
    // x 60; the text is inset by 9 more, to a height of 42, and loses 4 at the bottom, leaving 38.
    const int i = (int) (0.35 * getHeight());
    boxArea = { i, i, nonNegative (getWidth() - 2 * i), nonNegative (getHeight() - 2 * i) };
    const int d = (int) (0.15 * boxArea.getHeight());
    textArea = boxArea.reduced (d);
    textArea.removeFromBottom ((int) (0.1 * textArea.getHeight()));
    if (secondText.isEmpty())
        return;
    // A second text takes the lower half, 19 of those 38 pixels. The factor passed to the
    // constructor then gives way to 0.33, so that factor counts only for a single text.
    secondTextArea = textArea.removeFromBottom ((int) (0.5 * textArea.getHeight()));
    sizeFactor = 0.33f;
}

void ZvMessageWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (outlineColour);
    g.drawRect (boxArea.toFloat(), 1.0f);
    g.setColour (textColour);
    // Both texts share this font, whose size follows the first text's area.
    g.setFont (preset_dialogs::mediumBold ((float) textArea.getHeight() * sizeFactor));
    g.drawFittedText (text, textArea, juce::Justification::centred, 10, 0.1f);
    if (secondText.isNotEmpty())
        g.drawFittedText (secondText, secondTextArea, juce::Justification::centred, 10, 0.1f);
}

void ZvMessageWindow::mouseDown (const juce::MouseEvent&)
{
    // A click does nothing when the window is not inside an editor.
    if (auto* editor = findParentComponentOfClass<Zelmo2AudioProcessorEditor>())
        editor->closeMessageWindow();
}

//==================================================================================================
ZvOverWritePresetWndw2::ZvOverWritePresetWndw2 (Zelmo2AudioProcessorEditor* ed, const juce::String& name, juce::Colour background,
                                                juce::Colour textCol, juce::Colour offCol, juce::Colour onCol, juce::Colour textOffCol,
                                                juce::Colour textOnCol)
    : presetName (name), backgroundColour (background), textColour (textCol), buttonOffColour (offCol), buttonOnColour (onCol),
      buttonTextOffColour (textOffCol), buttonTextOnColour (textOnCol), suffix (" already exists."), editor (ed)
{
    const char* texts[] = { "Overwrite", "Save as new" };
    for (int i = 0; i < 2; ++i)
    {
        auto& b = buttons[(size_t) i];
        addAndMakeVisible (b);
        b.setButtonText (texts[i]);
        b.setLookAndFeel (&look.get());
        b.setOpaque (true);
        b.setColour (juce::TextButton::buttonOnColourId, buttonOnColour);
        b.setColour (juce::TextButton::buttonColourId, buttonOffColour);
        b.setColour (juce::TextButton::textColourOffId, buttonTextOffColour);
        b.setColour (juce::TextButton::textColourOnId, buttonTextOnColour);
        // With a null command manager no command is sent; the click is handled by onClick alone.
        // The index is 0 for "Overwrite" and 1 for "Save as new", as buttonAction expects.
        b.setCommandToTrigger (nullptr, i, false);
        b.onClick = [this, i] { buttonAction (i); };
    }
    setOpaque (true);
}

void ZvOverWritePresetWndw2::buttonAction (int index)
{
    // The call-out box deletes this dialog when dismissed, so everything needed is taken first.
    auto ed = editor;
    const auto archive = chosenArchive;
    const auto samples = withSamples;
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    // Without an editor the box is still dismissed, but nothing is written.
    if (ed == nullptr)
        return;
    // Overwriting writes to the archive chosen earlier; saving as new ignores it and passes on
    // only the samples flag.
    if (index == 0)
        ed->writeChosenPreset (archive, samples);
    else
        ed->savePreset (true, samples);
}

void ZvOverWritePresetWndw2::resized()
{
    using preset_dialogs::nonNegative;
    const int W = getWidth(), H = getHeight();
    bounds = { 0, 0, W, H };
    const int inset = (int) (0.15 * H);
    textArea = { inset, (int) (0.21 * H), nonNegative (W - 2 * inset), (int) (0.155 * H) };

    // At 400 x 200 the text ends at 73, so top is 74, m is 125, side is 40 and v is 32. The row
    // starts at y 106 with a height of 61, and trimming 6 from its top leaves 55. Each button is
    // 139 wide, at x 40 and x 221.
    const int top = textArea.getBottom() + 1;
    const int m = nonNegative (H - top - 1);
    const int side = (int) (0.1 * W), v = (int) (0.26 * m);
    // The jmin keeps the row's base inside the dialog when the text area reaches past the bottom
    // edge.
    juce::Rectangle<int> row (side, juce::jmin (H - 1, top) + v, nonNegative (W - 2 * side), nonNegative (m - 2 * v));
    row.removeFromTop ((int) (0.1 * row.getHeight()));

    preset_dialogs::placeButtonPair (row, (int) (0.435 * row.getWidth()), buttonAreas, buttons);
}

void ZvOverWritePresetWndw2::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (textColour);
    g.setFont (preset_dialogs::mediumBold (0.91f * (float) textArea.getHeight()));
    // The question stays on one line; a long preset name is squeezed horizontally, down to a tenth
    // of its normal width.
    g.drawFittedText (questionText(), textArea, juce::Justification::centred, 1, 0.1f);
}

//==================================================================================================
juce::Rectangle<int> zvInsetContent (juce::Rectangle<int> b, float horizontal, float vertical)
{
    using preset_dialogs::nonNegative;
    const int dx = (int) (horizontal * (float) b.getWidth()), dy = (int) (vertical * (float) b.getHeight());
    return { dx, dy, nonNegative (b.getWidth() - 2 * dx), nonNegative (b.getHeight() - 2 * dy) };
}

ZvSaveAsWndw::ZvSaveAsWndw()
{
    for (auto& b : buttons)
    {
        addAndMakeVisible (b);
        b.setLookAndFeel (&looks[0].get());
        b.onClick = [this]
        {
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        };
    }
    for (auto& l : labels)
        addAndMakeVisible (l);
    for (auto& e : editors)
        addAndMakeVisible (e);
    for (auto& c : combos)
        addAndMakeVisible (c);
}

void ZvSaveAsWndw::resized()
{
    auto area = zvInsetContent (getLocalBounds(), 0.1f, 0.05f);
    area.removeFromBottom (2);
    contentArea = area;

    // A content height of 178 gives groups of 31 with gaps of 6: four groups and three gaps use
    // 142, and the button row takes 26 of the 36 left.
    const int g = (int) (0.178 * area.getHeight());
    // The order pairs each field with the label of the same index, from top to bottom.
    juce::Component* fields[] = { &editors[0], &editors[1], &combos[0], &combos[1] };
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            area.removeFromTop ((int) (0.2 * g));
        auto group = area.removeFromTop (g);
        labels[(size_t) i].setBounds (group.removeFromTop ((int) ((i == 0 ? 0.435 : 0.43) * g) - 2));
        fields[i]->setBounds (group);
    }

    auto row = area.removeFromBottom ((int) (0.86 * g));
    preset_dialogs::placeButtonPair (row, (int) (0.435 * contentArea.getWidth()), buttonAreas, buttons);
}

void ZvSaveAsWndw::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (textColour);
    g.setFont (preset_dialogs::mediumBold (0.91f * (float) contentArea.getHeight()));
}

// layOutBands uses labels[0] and labels[1] unchecked, so numLabels must be at least 2.
// ZvMidiLearnWndw2 also uses labels[2] and the extra button, so it needs at least 3 and
// extraButton set.
ZvMidiLearnWndw::ZvMidiLearnWndw (int numLabels, bool extraButton)
{
    for (auto& b : buttons)
    {
        addAndMakeVisible (b);
        b.onClick = [this]
        {
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        };
    }
    for (int i = 0; i < numLabels; ++i)
        addAndMakeVisible (labels.add (new juce::Label()));
    if (extraButton)
    {
        extra = std::make_unique<juce::TextButton>();
        addAndMakeVisible (*extra);
    }
}

ZvMidiLearnWndw::~ZvMidiLearnWndw()
{
    // Closing the dialog makes its target redraw; a null target is skipped.
    if (target != nullptr)
        target->repaint();
}

// Stacks two buttons and two labels. Each gap is a share of the height still left, so the order of
// the cuts matters. From 200: button 40, gap 24, button 40, gap 19, then labels of 33 at the top
// and bottom of the last 77.
void ZvMidiLearnWndw::layOutBands (juce::Rectangle<int> area)
{
    const int b = (int) (0.2 * area.getHeight());
    buttons[0].setBounds (area.removeFromTop (b));
    area.removeFromTop ((int) (0.15 * area.getHeight()));
    buttons[1].setBounds (area.removeFromTop (b));
    area.removeFromTop ((int) (0.2 * area.getHeight()));
    const int l = (int) (0.43 * area.getHeight());
    labels[0]->setBounds (area.removeFromTop (l));
    labels[1]->setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), l)));
}

void ZvMidiLearnWndw::resized()
{
    layOutBands (zvInsetContent (getLocalBounds(), 0.07f, 0.1f));
}

void ZvMidiLearnWndw2::resized()
{
    auto area = zvInsetContent (getLocalBounds(), 0.07f, 0.04f);
    // The top band holds the third label above the extra button, with the shared bands below it.
    // For a height of 200, T is 56 and t is 22: the label is 20 high and the button 31, each inset
    // by a pixel.
    const int T = (int) (0.28 * area.getHeight());
    auto top = area.removeFromTop (T);
    const int t = (int) (0.4 * T);
    labels[2]->setBounds (top.getX() + 1, top.getY() + 1, juce::jmax (0, top.getWidth() - 2), juce::jmax (0, t - 2));
    extra->setBounds (top.getX() + 1, top.getY() + t + 1, juce::jmax (0, top.getWidth() - 2), juce::jmax (0, T - t - 3));
    area.removeFromTop ((int) (0.08 * area.getHeight()));
    // The second gap is taken from the height the first one left: 144 loses 11, then 133 loses 10,
    // so layOutBands gets 123.
    area.removeFromTop ((int) (0.08 * area.getHeight()));
    layOutBands (area);
}
