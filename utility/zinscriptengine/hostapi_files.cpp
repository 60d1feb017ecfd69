// Host API group: files.
#include "hostapi.h"
#include "hostargs.h"

const HostFunction kFilesApi[] = {{nullptr, nullptr}};
