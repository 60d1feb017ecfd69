// Native modules opened by the engine, and the GLibTab loader.
#include "hostapi.h"
#include "nativebridge.h"
#include "scriptbuffers.h"

// Pairs each native module name with the function that opens it, ending in a null entry, and binds
// the GLibTab loader to the bridge's key lookup function.
const HostFunction kNativeModules[] = {{"AString", zin::buffers::OpenAString},
                                       {"WString", zin::buffers::OpenWString},
                                       {"RawBuffer", zin::buffers::OpenRawBuffer},
                                       {"DllManager", zin::bridge::OpenDllManager},
                                       {nullptr, nullptr}};
const lua_CFunction kGLibTabLoader = zin::bridge::GLibTabIndex;
