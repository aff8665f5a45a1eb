/*
 * Configures the clipper as one tanh channel without pre- and de-emphasis, and applies the
 * selected curve to a block in place; any curve outside 0..2 leaves the samples unchanged.
 */
#include "engine/TolveDrive.h"

#include "engine/VectorMath.h"

TolveDrive::TolveDrive()
{
    clipper.setNumChans(1);
    clipper.setClipFunc(Clipper::kTanh);
    clipper.setGain(0.0);
    clipper.enablePreEmphDeEmph(false);
}

void TolveDrive::processBlock(double* x, int n) noexcept
{
    switch (curve)
    {
    case kClean:
        clipper.processBlock(x, n);
        break;
    case kWarm:
        vectormath::erf(x, n);
        break;
    case kDirty:
        for (int i = 0; i < n; ++i)
            x[i] = dirty(x[i]);
        break;
    default:
        break;
    }
}
