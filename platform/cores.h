// How many processors the process may run on: those of its affinity mask (what `taskset`
// or a container gives it), not all the machine has.
#pragma once

namespace quern {

// At least 1.
unsigned UsableCores();

}  // namespace quern
