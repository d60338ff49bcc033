#pragma once

// What the fuzz targets share: one prepared processor for the whole run (JUCE initialised), an
// optional scratch folder for the files an input becomes, and a block render that must stay
// finite.

#include "core/Zelmo2AudioProcessor.h"

#include <cmath>
#include <cstdlib>
#include <memory>

struct FuzzRig
{
    /** A folder named `folderName` in the temporary folder is made unless the name is empty. */
    FuzzRig (double sampleRate, int blockSize, const char* folderName) : audio (2, blockSize)
    {
        processor = std::make_unique<Zelmo2AudioProcessor>();
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        if (*folderName != 0)
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (folderName, "", false);
            folder.createDirectory();
        }
    }

    ~FuzzRig()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    /** Renders one block with the transport as the processor has it; aborts (a finding) on a
        sample that is not finite. */
    void renderFiniteBlock()
    {
        audio.clear();
        midi.clear();
        processor->processBlock (audio, midi);

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (ch, i)))
                    std::abort();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<Zelmo2AudioProcessor> processor;
    juce::File folder;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};
