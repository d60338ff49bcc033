#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <memory>

/** The processor's eight waveform thumbnails, one per sample slot: the sample import resets and
    fills them, the editor's panels draw them. They are the editor's own thumbnails
    (gui/editor/MyAudioThumbnail.h, which draw mirrored), held through JUCE's thumbnail class so
    that the processor's side needs no editor header. A set may leave a slot empty (a test's). */
using ThumbnailSet = std::array<std::unique_ptr<juce::AudioThumbnail>, 8>;
