// The "Controller.txt" parser on arbitrary bytes: every link it keeps is in range, and the text
// written from the links parses back to the same links.

#include "FuzzSupport.h"

#include "processor/ControllerLinks.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ControllerMap map, reread;

    parseControllerText (map, reinterpret_cast<const char*> (data), size);
    for (const auto& target : map.targets)
    {
        const int t = target.load();
        bxfuzz::check (t >= ControllerTarget::none && t <= ControllerTarget::largest, "a link out of range");
    }

    parseControllerText (reread, controllerMapText (map));
    for (int i = 0; i < ControllerMap::kSize; ++i)
        bxfuzz::check (reread.targets[i].load() == map.targets[i].load(), "written links read back differently");
    return 0;
}
