#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A one-line label that keeps showing the tooltip of the component directly under the mouse
    pointer (not of its parents), polled every 123 ms. The editor shows no pop-up tooltips: this
    bar shows them all. A touch-only main input never starts the poll. Message thread only. */
class TooltipComponent : public juce::Label, private juce::Timer
{
public:
    TooltipComponent() : juce::Label ("tooltip", {})
    {
        if (! juce::Desktop::getInstance().getMainMouseSource().isTouch())
            startTimer (123);
    }

    ~TooltipComponent() override { stopTimer(); }

    /** The text to show for `target`: its tooltip; empty when it is none, has no tooltip of its
        own or a modal component other than this one blocks it. */
    virtual juce::String getTipFor (juce::Component* target)
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (target);
        if (client == nullptr || target->isCurrentlyBlockedByAnotherModalComponent())
            return {};
        return client->getTooltip();
    }

private:
    void timerCallback() override
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        auto* target = source.isMouse() ? source.getComponentUnderMouse() : nullptr;
        // Set without notification: an unchanged text neither repaints nor tells listeners.
        setText (getTipFor (target), juce::dontSendNotification);
    }
};
