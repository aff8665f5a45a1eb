#pragma once

#include "framework/vst3/Vst3Types.h"

// Tags of the arbitrary messages between the plug-in and its editor page.
inline constexpr int kMsgResize = -99;
inline constexpr int kMsgPlugInfo = -2;
inline constexpr int kMsgJSON = -1;
inline constexpr int kMsgOutputGainState = 2;
inline constexpr int kMsgUIReady = 8;
inline constexpr int kMsgLoadPreset = 9;
inline constexpr int kMsgSavePreset = 10;
inline constexpr int kMsgGetPresetList = 11;
inline constexpr int kMsgPresetAck = 12;
inline constexpr int kMsgSetBypass = 13;
inline constexpr int kMsgBypassState = 14;
inline constexpr int kMsgPreferences = 999;
// Sent only by the framework's VST3 view creation, never by the page.
inline constexpr int kMsgVST3Host = fw::vst3::kMsgVST3Host;
