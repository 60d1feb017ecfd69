// Host API group: http.
#include "hostapi.h"
#include "hostargs.h"

const HostFunction kHttpApi[] = {{nullptr, nullptr}};
