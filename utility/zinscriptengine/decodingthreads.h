// How many threads decode the payload, and with how much memory.
#pragma once
#include "portable7z.h"

namespace zin {
namespace extract {

// Decoding threads: as many as the processors this process may run on
// (its affinity mask, so a restricted start such as taskset is honoured),
// at most 8, and fewer when memory is short.
// ZIN_EXTRACT_THREADS=n sets the number (1: everything on the calling thread).
sevenz::ExtractOptions DecodingOptions();

}  // namespace extract
}  // namespace zin
