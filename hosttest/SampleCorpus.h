#pragma once

namespace zhost
{

/** `zelmo2_host sample-corpus --plugin FILE --folder DIR --sample WAV`: restores, in one
    instance of the plug-in, a state per file of DIR that names the file in unit 2 while unit 1
    plays a pattern of WAV, activates it at a new rate from another thread, and prints for each
    file how long the restore, the activation and the wait for unit 1's sound took and how far the
    peak memory grew (SampleCorpusTests.cpp). */
int runSampleCorpus (int argc, char** argv);

} // namespace zhost
