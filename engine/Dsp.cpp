/*
 * Fits ring delays to power-of-two lengths, so that positions wrap with a bit mask.
 */
#include "engine/Dsp.h"

namespace bx
{
void sizeDelayLine (DelayLine& line, int minSamples)
{
    int length = 1;
    // Stopping at 2^30 keeps the doubling from overflowing an int; 1000 gives 1024.
    while (length < minSamples && length < (1 << 30))
        length <<= 1;
    if ((int) line.buffer.size() != length)
        line.buffer.assign ((size_t) length, 0.0f);
    else
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
    line.mask = length - 1;
    line.writePos = 0;
}
} // namespace bx
