/*
 * Builds the lane, effect and sample panels behind the LanePanelFactory interface, so that callers
 * need not know the concrete classes. Plain numbers choose the class, and panels that show saved
 * state get the state tree on creation or through a later rebind. The factory holds no data of its
 * own.
 */
#include "gui/lanes/LanePanels.h"

#include "gui/lanes/MasterFxPanels.h"
#include "gui/lanes/QuickPanel.h"
#include "gui/lanes/SampleEditPanels.h"
#include "gui/lanes/SendFxPanels.h"
#include "gui/lanes/PrmLaneUnit.h"

namespace lane_panels
{
namespace
{
    struct Factory final : LanePanelFactory
    {
        std::unique_ptr<LanePage> createLanePage (int unit, int kind, MasterData* model) const override
        {
            // Kind 12 is the one special case; any other number goes to PrmLaneUnit unchecked.
            if (kind == 12)
                return std::make_unique<QuickPanel> (unit, model);
            return std::make_unique<PrmLaneUnit> (unit, kind, model);
        }

        std::unique_ptr<juce::Component> createMasterPage (int page, juce::AudioProcessorValueTreeState& parameters, MasterData* model,
                                                           juce::Component* owner, juce::ValueTree root) const override
        {
            if (page == 0)
                return std::make_unique<MasterFxPanel> (parameters, model, owner, true);

            std::unique_ptr<SendFxPage> send;
            if (page == 1)
                send = std::make_unique<SendFxDelayPanel> (parameters, model, owner, true);
            else if (page == 2)
                send = std::make_unique<SendFxReverbPanel> (parameters, model, owner, true);
            // Stays null for a page other than 0, 1 or 2, and that null is returned, so callers
            // must be ready for it.
            if (send != nullptr)
                send->sendPanel.setStateTree (root);
            return send;
        }

        void rebindMasterPage (juce::Component& page, juce::ValueTree root) const override
        {
            // The cast tells the page types apart at run time; a page that is not a SendFxPage is
            // left as it is.
            if (auto* send = dynamic_cast<SendFxPage*> (&page))
                send->setStateTree (root);
        }

        std::unique_ptr<juce::Component> createSampleEditor (juce::Component* owner, int unit, juce::ValueTree root,
                                                             ThumbnailSet& thumbnails, int mode, int step) const override
        {
            return std::make_unique<SampleEditMainPanel> (owner, unit, root, thumbnails, mode == 1, step);
        }
    };
}
}

const LanePanelFactory& LanePanels::factory()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends.
    static const lane_panels::Factory instance;
    return instance;
}
