#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label that shows the tooltip of whatever the main mouse source is over, polled every 123 ms. */
class TooltipComponent : public juce::Label, private juce::Timer
{
public:
    TooltipComponent() { startTimer (123); }
    ~TooltipComponent() override { stopTimer(); }

    /** The tooltip of a component: empty when it has none or a modal component blocks it. */
    virtual juce::String getTipFor (juce::Component* c)
    {
        if (c == nullptr || c->isCurrentlyBlockedByAnotherModalComponent())
            return {};
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
            return client->getTooltip();
        return {};
    }

private:
    void timerCallback() override
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        setText (getTipFor (source.getComponentUnderMouse()), juce::dontSendNotification);
    }
};
