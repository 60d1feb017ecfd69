// Host API group: system.
#include "hostapi.h"
#include "hostargs.h"

const HostFunction kSystemApi[] = {{nullptr, nullptr}};
