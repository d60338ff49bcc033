// libFuzzer target: arbitrary bytes as the stream a VST3 host gives IComponent::setState. The
// program carries the same VST3 wrapper code as the plug-in's VST3 file and reaches the component
// through the wrapper's factory, as a host does. One component for the whole run; after each
// input it must still render a finite block and save its state.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h> // GetPluginFactory, defined by the wrapper code
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using namespace Steinberg;

/** A host's memory stream: readable, writable, and telling its size as JUCE's hosting one does. */
class ByteStream final : public IBStream, public ISizeableStream
{
public:
    ByteStream() = default;
    ByteStream (const uint8_t* data, size_t size) : bytes (data, data + size) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IBStream_iid))
            *obj = static_cast<IBStream*> (this);
        else if (FUnknownPrivate::iidEqual (iid, ISizeableStream_iid))
            *obj = static_cast<ISizeableStream*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        return kResultOk;
    }

    // Lives on the fuzzer's stack: the counts are the wrapper's business only.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Short reads, as some hosts' streams give: the wrapper must go on where a read ended.
        constexpr size_t chunk = 1000;
        const auto n = numBytes <= 0 ? 0 : std::min ({ (size_t) numBytes, bytes.size() - position, chunk });
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, n);
        position += n;

        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto n = (size_t) std::max (0, numBytes);
        bytes.resize (std::max (bytes.size(), position + n));
        if (n > 0)
            std::memcpy (bytes.data() + position, buffer, n);
        position += n;

        if (numBytesWritten != nullptr)
            *numBytesWritten = (int32) n;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekCur ? (int64) position : mode == kIBSeekEnd ? (int64) bytes.size() : 0;
        const auto target = base + pos;

        if (target < 0 || target > (int64) bytes.size())
            return kInvalidArgument;

        position = (size_t) target;

        if (result != nullptr)
            *result = target;

        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) position;
        return kResultTrue;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) bytes.size();
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize (int64) override { return kNotImplemented; }

    size_t size() const noexcept { return bytes.size(); }

private:
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

constexpr int blockSize = 256;

struct Vst3Rig
{
    Vst3Rig()
    {
        factory = GetPluginFactory();

        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
        }

        if (component == nullptr || component->initialize (nullptr) != kResultOk
            || component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) != kResultOk)
            std::abort();

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        processor->setupProcessing (setup);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
    }

    /** One block into the stereo output; aborts (a finding) on a sample that is not finite. */
    void renderFiniteBlock()
    {
        float* channels[] = { left, right };
        Vst::AudioBusBuffers output {};
        output.numChannels = 2;
        output.channelBuffers32 = channels;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numOutputs = 1;
        data.outputs = &output;
        processor->process (data);

        for (auto* channel : channels)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (channel[i]))
                    std::abort();
    }

    /** Everything released as a host unloads a plug-in: the component's message thread ends
            before the process's static objects go. */
    void release()
    {
        processor->setProcessing (false);
        component->setActive (false);
        component->terminate();
        processor->release();
        component->release();
        factory->release();
    }

    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    float left[blockSize] {}, right[blockSize] {};
};

Vst3Rig* instance = nullptr;

// Made at the first input and released at exit, before the static objects that JUCE made
// with it (exit handlers run in the reverse order of registration and construction).
Vst3Rig& rig()
{
    if (instance == nullptr)
    {
        instance = new Vst3Rig();
        std::atexit (
            []
            {
                instance->release();
                delete instance;
            });
    }

    return *instance;
}
}

// libFuzzer's entry, which it declares itself.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();

    ByteStream given (data, size);
    r.component->setState (&given);
    r.renderFiniteBlock();

    ByteStream saved;
    if (r.component->getState (&saved) != kResultOk || saved.size() == 0)
        std::abort();

    return 0;
}
