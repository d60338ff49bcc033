#include "gui/dormant/TrackFxTwins.h"

#include "gui/dormant/SamplerFxPanels.h"
#include "model/MasterData.h"

namespace track_fx_twins
{
/** Takes a grid track's meter: its level history (emptied) and its gain reduction. */
static float takeMeter (GridTrackRecord& record, std::vector<float>& into)
{
    record.compressorMeter.takeLevels (into);
    return record.compressorMeter.getGainReduction();
}
}

TiltEqDispPanel::TiltEqDispPanel()
    : TiltEqDisplay ({ juce::Colour (0xff3a3a3a), juce::Colour (0xff555555), 0.013f, 0.1f, 1.2f, 0.0f, false,
                       // A drag sets the centre and tilt of the sampler page's tilt section that
                       // holds the display; without one it changes nothing.
                       [] (juce::Component& display, float centre, float tilt)
                       {
                           if (auto* section = display.findParentComponentOfClass<SamplerFxTiltPanel>())
                           {
                               section->setCentreAndTilt ({ centre, tilt });
                               return true;
                           }
                           return false;
                       } })
{}

CompDispPanel::CompDispPanel (int trackIndex, MasterData* data)
    : CompressorDisplay ({ [] (juce::Rectangle<float> g) { return juce::jmax (0.1f * g.getWidth(), 0.0f); },
                           [t = juce::jlimit (0, MasterData::numGridTracks - 1, trackIndex), data] (std::vector<float>& into)
                           { return data != nullptr ? track_fx_twins::takeMeter (data->gridTracks[t], into) : 0.0f; } }),
      track (juce::jlimit (0, MasterData::numGridTracks - 1, trackIndex)), masterData (data)
{}

LofiDispPanel::LofiDispPanel() : LofiDisplay (juce::Colour (0xff383838)) {}

LofiTypeButton::LofiTypeButton() : ZvThreeWaySelector (lofiTypeSettings (true))
{
    useLook (*look);
}

LofiTypeButton::~LofiTypeButton()
{
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}
