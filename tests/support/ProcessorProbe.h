#pragma once

// The processor with its private members in reach, for the tests that check them: the parameter
// state, the links file, the retired samples, the input copies and chunk size, the recording
// counter and the learning pass.

#include "processor/TorvinDrumsProcessor.h"

struct TorvinDrumsProcessor::TestProbe : TorvinDrumsProcessor
{
    using TorvinDrumsProcessor::chunkSize;
    using TorvinDrumsProcessor::controllerFile;
    using TorvinDrumsProcessor::inputScratch;
    using TorvinDrumsProcessor::learnUsedControls;
    using TorvinDrumsProcessor::recordingCounter;
    using TorvinDrumsProcessor::retiredSamples;
    using TorvinDrumsProcessor::valueTreeState;
};

namespace bxtest
{
using ProcessorProbe = TorvinDrumsProcessor::TestProbe;
} // namespace bxtest
