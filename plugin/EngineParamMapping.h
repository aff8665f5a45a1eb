#pragma once

class TolvesEngine;

// A switch parameter counts as on from this value.
inline constexpr double kSwitchOnFrom = 0.5;

// Hands one parameter's value to an engine through the matching setter; Auto Output
// re-applies the current Output Gain. Empty slots change nothing.
void applyParamToEngine(TolvesEngine& engine, int index, double value, double outputGainDb) noexcept;
