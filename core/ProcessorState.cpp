#include "core/Zelmo2AudioProcessor.h"

#include "core/StatePaths.h"

namespace
{
    const char* const unnamedPresetText = "--------";
    const juce::Identifier masterTreeTag ("mastertree");
    const juce::Identifier samplesFlagId ("V_a");
    const juce::Identifier archivePathId ("V_b");
    constexpr int masterVolumeIndex = 2;

    /** Whether the text of a "VC2!" container (as getXmlFromBinary reads it) is valid UTF-8.
        JUCE's XML parser can step past the end of text holding invalid sequences. */
    bool containerTextIsValidUtf8 (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return true;

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (length <= 0)
            return true;   // no text: getXmlFromBinary yields nothing

        return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8,
                                                      juce::jmin (sizeInBytes - 8, length));
    }

    /** Runs `fn` with the message thread held still: at once on the message thread (or a thread
        that already holds its lock), otherwise under a MessageManagerLock, so that a host calling
        from its own thread never runs beside the models' timers on the same tree. */
    template <typename Fn>
    void runWithMessageThreadHeld (Fn&& fn)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        {
            fn();
            return;
        }

        const juce::MessageManagerLock lock;
        fn();
    }

    /** A number stored as attribute text. Text that is no number reads as 0; a missing attribute
        reads as `fallback`. */
    double readNumber (const juce::XmlElement& xml, const juce::String& name, double fallback)
    {
        if (name.isEmpty() || ! xml.hasAttribute (name))
            return fallback;
        return xml.getDoubleAttribute (name, fallback);
    }

    /** A stored index kept within 0..maxIndex; NaN reads as 0. */
    int readIndex (const juce::XmlElement& xml, const juce::String& name, int maxIndex)
    {
        const auto v = readNumber (xml, name, 0.0);
        if (std::isnan (v))
            return 0;
        return (int) juce::jlimit (0.0, (double) maxIndex, v);
    }

    bool hasChildElement (const juce::XmlElement& xml)
    {
        for (auto* child : xml.getChildIterator())
            if (! child->isTextElement())
                return true;
        return false;
    }

    /** A tree value (text after a restore, or a number) as a double; what is no number reads as 0. */
    double treeNumber (const juce::var& v)
    {
        const auto d = v.isString() ? v.toString().getDoubleValue() : (double) v;
        return std::isfinite (d) ? d : 0.0;
    }
}

//==================================================================================================
void Zelmo2AudioProcessor::writeStateXml (juce::XmlElement& xml, bool withSamples,
                                          const juce::String& archivePath, bool storeRootProperties)
{
    xml.setAttribute ("pluginVersion", versionToNumber ("1.0.5"));
    xml.setAttribute ("presetName", presetName.toString());
    xml.setAttribute ("lastBrwsPath", browserFolder.toString());

    if (storeRootProperties && stateRoot.isValid())
    {
        stateRoot.setProperty (samplesFlagId, withSamples ? 1 : 0, nullptr);
        stateRoot.setProperty (archivePathId, withSamples ? archivePath : juce::String(), nullptr);
    }

    if (samplesFromArchive.load() && StatePaths::isRegularFile (archivePath))
        xml.setAttribute ("sampPath", archivePath);

    for (int i = 0; i < juce::jmin (parameterIdList.size(), ParameterTable::numParameters); ++i)
        if (parameterIdList[i].isNotEmpty())
            xml.setAttribute (parameterIdList[i], (double) getParameterValue (i));

    if (stateRoot.isValid())
        if (auto tree = stateRoot.createXml())
            xml.addChildElement (tree.release());
}

std::unique_ptr<juce::XmlElement> Zelmo2AudioProcessor::createPresetXml (bool withSamples, const juce::File& archive)
{
    auto xml = std::make_unique<juce::XmlElement> (stateRootTag);
    writeStateXml (*xml, withSamples, archive.getFullPathName(), true);
    return xml;
}

void Zelmo2AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    runWithMessageThreadHeld ([&]
    {
        juce::XmlElement xml (stateRootTag);
        writeStateXml (xml, false, {}, false);
        copyXmlToBinary (xml, destData);
    });
}

void Zelmo2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    // A blob without the container's magic, with a bad length or with text that does not parse
    // (invalid UTF-8 included) yields no element and changes nothing.
    if (! containerTextIsValidUtf8 (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    runWithMessageThreadHeld ([&] { restoreStateFromXml (xml.get(), {}); });
}

//==================================================================================================
void Zelmo2AudioProcessor::restoreStateFromXml (const juce::XmlElement* xml, const juce::String& presetFileName)
{
    // Silence first: the records and the tree change below while the engine may be running.
    restoreMute = true;

    stopTimer (7);
    slotPublishRequested = false;
    outputFadeCommand = fadeToSilence;

    const bool wasInitial = initialStatePending.load();

    if (xml != nullptr && xml->hasTagName (stateRootTag) && hasChildElement (*xml))
    {
        patternSwitchSuspended = true;

        if (wasInitial)
            presetName = xml->getStringAttribute ("presetName", unnamedPresetText);
        else
            presetName = presetFileName.isNotEmpty() ? presetFileName : juce::String (unnamedPresetText);

        const auto folder = xml->hasAttribute ("lastBrwsPath") ? xml->getStringAttribute ("lastBrwsPath")
                                                                : browserRoot;
        const auto kind = StatePaths::kindOf (folder);
        browserFolder = (kind == StatePaths::Kind::folder || kind == StatePaths::Kind::regularFile) ? folder
                                                                                                    : browserRoot;

        const auto previousMasterVolume = getParameterValue (masterVolumeIndex);

        modelSetCurrentStepPattern (readIndex (*xml, "W_k", 3), readIndex (*xml, "W_l", 7));

        for (int i = 0; i < ParameterTable::numParameters; ++i)
        {
            const auto& range = parameterTable.ranges[(size_t) i];
            const auto fallback = (double) parameterTable.defaultValues[(size_t) i];
            auto value = readNumber (*xml, parameterIdList[i], fallback);

            // Out-of-range numbers are limited to the range; NaN takes the default.
            if (std::isnan (value))
                value = fallback;
            setParameterValue (i, (float) juce::jlimit ((double) range.start, (double) range.end, value));
        }

        if (auto* stored = xml->getChildByName (masterTreeTag))
        {
            stateRoot.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*stored), nullptr);

            modelReloadGridFromTree();

            samplesFromArchive = treeNumber (stateRoot.getProperty (samplesFlagId, 0)) >= 1.0;

            if (samplesFromArchive.load())
            {
                auto archive = stateRoot.getProperty (archivePathId, juce::String()).toString();
                if (! StatePaths::isRegularFile (archive))
                    archive = currentPresetFile;

                if (StatePaths::isRegularFile (archive))
                {
                    presetArchive = juce::File (archive);
                    stateRoot.setProperty (archivePathId, archive, nullptr);
                }
            }
        }

        modelStartStepPatternReread();

        if (! wasInitial)
            setParameterValue (masterVolumeIndex, previousMasterVolume);
    }

    initialStatePending = false;
    startTimer (2, 200);
    startTimer (10, 100);
    outputFadeCommand = fadeInFromSilence;
    if (mainEngine != nullptr)
        mainEngine->requestStopAll();
    restoreMute = true;
    ensureRequestPolling();
}
