// Host API group: registry.
#include "hostapi.h"
#include "hostargs.h"

const HostFunction kRegistryApi[] = {{nullptr, nullptr}};
