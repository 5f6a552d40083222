// The module's entry: clap_entry, the plug-in factory and the one descriptor, with the product's
// identity from KelvaneIdentity.h.

#include "wrappers/clap/ClapAdapter.h"

#include "KelvaneIdentity.h"

#include <cstring>

namespace
{
const char* const features[] = { "instrument", "drum-machine", "sampler", "stereo", nullptr };

const clap_plugin_descriptor_t descriptor {
    clapabi::kVersion,
    bx::kClapPluginId,
    bx::kProductName,
    bx::kVendorName,
    "", // url
    "", // manual url
    "", // support url
    bx::kVersionString,
    bx::kProductName, // description
    features,
};

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
        return index == 0 ? &descriptor : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t* {
        // No host call may happen here; the instance reaches the host from init on.
        if (host == nullptr || host->clap_version.major < 1 || pluginId == nullptr || std::strcmp (pluginId, bx::kClapPluginId) != 0)
            return nullptr;
        try
        {
            return (new bxclap::Adapter (host, &descriptor))->clapPlugin();
        }
        catch (...)
        {
            return nullptr;
        }
    },
};

// Nothing is set up per module: JUCE starts with the first instance's init and stops with the
// last instance, so repeated init and deinit calls are harmless.
bool entryInit (const char*) { return true; }
void entryDeinit() {}

const void* entryFactory (const char* factoryId)
{
    return factoryId != nullptr && std::strcmp (factoryId, clapabi::kPluginFactoryId) == 0 ? &factory : nullptr;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) const clap_plugin_entry_t clap_entry {
    clapabi::kVersion,
    entryInit,
    entryDeinit,
    entryFactory,
};
