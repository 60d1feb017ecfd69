// Host API group: shell.
#include "hostapi.h"
#include "hostargs.h"

const HostFunction kShellApi[] = {{nullptr, nullptr}};
