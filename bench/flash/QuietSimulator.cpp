// Preloaded into build/demo/klvupd by the benchmark: the simulated controller
// then keeps no trace and no copy of the data it receives in memory, so the
// peak measured is klvupd's own, as bench/roundtrip measures the program's.
#include "tools/simulator/SimControl.h"

namespace
{
struct Quiet
{
    Quiet() { klvsim::SimControl::setRecording (false); }
} quiet;
} // namespace
