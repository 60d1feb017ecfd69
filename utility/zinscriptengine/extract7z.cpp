// Host API group: payload extraction.
#include "hostapi.h"
#include "hostargs.h"

const HostFunction kExtractApi[] = {{nullptr, nullptr}};
