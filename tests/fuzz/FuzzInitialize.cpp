// Linked into every fuzz target: before the first input, a HOME of the target's own.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    bxfuzz::useTemporaryHome();
    return 0;
}
