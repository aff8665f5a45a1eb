#pragma once

// Parameter indices. The gaps are empty slots that hold no parameter; the indices
// are stored in host state and preset keys, so they never change.
enum ParamId
{
    kTolve = 0,
    kMix = 1,
    kOutputGain = 2,
    kAutoOutput = 3,
    kPeakLength = 10,
    kAttackTime = 11,
    kReleaseTime = 12,
    kAutoRelease = 13,
    kAutoReleaseMode = 14,
    kUpperGainLimit = 15,
    kLowerGainLimit = 16,
    kCharacterMode = 17,
    kFocusHPFFreq = 20,
    kFocusLPFFreq = 21,
    kFocusBellFreq = 22,
    kFocusBellGain = 23,
    kFocusBellQ = 24,
    kTolveDriveOn = 30,
    kTolveDriveAmount = 31,
    kTolveDriveMode = 32,
    kDelta = 50,
    kNumParams = 51
};
