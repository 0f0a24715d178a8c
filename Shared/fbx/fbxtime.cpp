#include "fbxtime.h"

#include <cmath>

namespace zfbx {

void FbxTime::SetSecondDouble(double seconds)
{
    // Rounded, so that frame f at a whole frame rate lands on the same tick as f * ticks / fps.
    fTicks = int64_t(std::llround(seconds * double(kTicksPerSecond)));
}

}  // namespace zfbx
