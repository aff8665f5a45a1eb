#pragma once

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
inline constexpr int kMsgVST3Host = 0x56535433; // "VST3"
