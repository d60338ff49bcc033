#pragma once

// What the dormant selectors made of buttons over a hidden slider that holds the chosen index
// share (the modulation shape selectors, the step-track selector): the owner listens to the
// slider, to its value object and to the buttons; the slider is bound to an int property of a
// tree; the destructor lets all of it go. `Owner` is a slider, value and button listener and an
// AsyncUpdater whose update shows the slider's index on the buttons. Message thread only.

#include "gui/kit/ZvWidgets.h"

namespace IndexButtonRow
{
/** Starts the owner's listening to the hidden slider and to its value object. */
template <typename Owner>
void listenToSlider (Owner& owner, juce::Slider& indexSlider)
{
    indexSlider.addListener (&owner);
    indexSlider.getValueObject().addListener (&owner);
}

/** Binds the hidden slider to `property` of `tree` over minimum..maximum in whole steps (default
    0) and asks the owner to show it; nothing without a tree. */
template <typename Owner>
void attachToTree (Owner& owner, TreeBinder& binder, juce::Slider& indexSlider, juce::ValueTree tree, const juce::Identifier& property,
                   double minimum, double maximum)
{
    if (! tree.isValid())
        return;
    binder.bindSlider (tree, property, 0.0, { minimum, maximum, 1.0 }, indexSlider);
    owner.triggerAsyncUpdate();
}

/** The destructor's part: the pending update, the owner's listening, every button's look. */
template <typename Owner, typename Button, size_t N>
void release (Owner& owner, juce::Slider& indexSlider, Button (&buttons)[N])
{
    owner.cancelPendingUpdate();
    indexSlider.removeListener (&owner);
    indexSlider.getValueObject().removeListener (&owner);
    for (auto& b : buttons)
    {
        b.removeListener (&owner);
        b.setLookAndFeel (nullptr);
    }
}
}
