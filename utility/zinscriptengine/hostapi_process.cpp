// Host API group: process.
#include "hostapi.h"
#include "hostargs.h"

const HostFunction kProcessApi[] = {{nullptr, nullptr}};
