// Render mode: a host that bounces offline says so, and the processor then renders repeatably
// (its non-real-time mode) instead of carrying on from whatever ran before.

#include "wrappers/clap/ClapAdapter.h"

#include "wrappers/clap/ClapSupport.h"

namespace bxclap
{
using namespace clapabi;

const clap_plugin_render_t renderExtension {
    [] (const clap_plugin_t*) -> bool { return false; }, // nothing ties it to real time (no hardware)
    [] (const clap_plugin_t* p, clap_plugin_render_mode mode) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && guarded (false, [&] { return a->setRenderMode (mode); });
    }
};

bool Adapter::setRenderMode (clap_plugin_render_mode mode)
{
    if (processor == nullptr || (mode != kRenderRealtime && mode != kRenderOffline))
        return false;
    processor->setNonRealtime (mode == kRenderOffline);
    return true;
}

} // namespace bxclap
