// Native modules opened by the engine, and the GLibTab loader.
#include "hostapi.h"

const HostFunction kNativeModules[] = {{nullptr, nullptr}};
const lua_CFunction kGLibTabLoader = nullptr;
