/*
 * Translates one parameter slot into a call on one engine. Percent values are scaled to fractions,
 * switches become bools from kSwitchOnFrom, and choices become truncated integers; everything else
 * passes through in its own unit. The caller supplies Output Gain separately so that Auto Output
 * can be handled here.
 */
#include "plugin/EngineParamMapping.h"

#include <cmath>

#include "engine/TolvesEngine.h"
#include "presets/ParamId.h"

namespace
{
// Percent parameters divide by this, so Tolve's -100 to 100 reaches the engine as -1 to 1, and
// Drive Amount's 0 to 100 as 0 to 1.
constexpr double kPercent = 100.0;
} // namespace

void applyParamToEngine(TolvesEngine& engine, int index, double v, double outputGainDb) noexcept
{
    // Truncation toward zero turns a choice value such as 1.9 into 1.
    const int i = static_cast<int>(std::trunc(v));
    // 0.5 counts as on; 0.49 counts as off.
    const bool on = v >= kSwitchOnFrom;
    switch (index)
    {
    case kTolve: engine.setTolve(v / kPercent); break;
    case kMix: engine.setMix(v / kPercent); break;
    case kOutputGain: engine.setOutputGain(v); break;
    // The switch's own value is not passed. The engine only sees Output Gain, which
    // updateAutoOutputGain recomputes while Auto Output is on.
    case kAutoOutput: engine.setOutputGain(outputGainDb); break;
    case kPeakLength: engine.setPeakLength(v); break;
    case kAttackTime: engine.setAttackTime(v); break;
    case kReleaseTime: engine.setReleaseTime(v); break;
    case kAutoRelease: engine.setAutoRelease(on); break;
    case kAutoReleaseMode: engine.setAutoReleaseMode(i); break;
    case kUpperGainLimit: engine.setUpperGainLimit(v); break;
    case kLowerGainLimit: engine.setLowerGainLimit(v); break;
    case kCharacterMode: engine.setDetectorMode(i); break;
    case kFocusHPFFreq: engine.setFocusHPFFreq(v); break;
    case kFocusLPFFreq: engine.setFocusLPFFreq(v); break;
    case kFocusBellFreq: engine.setFocusBellFreq(v); break;
    case kFocusBellGain: engine.setFocusBellGain(v); break;
    case kFocusBellQ: engine.setFocusBellQ(v); break;
    case kTolveDriveOn: engine.setDriveOn(on); break;
    case kTolveDriveAmount: engine.setDriveAmount(v / kPercent); break;
    case kTolveDriveMode: engine.setDriveMode(i); break;
    case kDelta: engine.setDelta(on); break;
    default: break; // an empty slot
    }
}
