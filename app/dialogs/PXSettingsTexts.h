#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

// The texts the settings dialog computes: which device channels each slot of a device grid plays
// on, and how long the chosen buffers last. Free functions, so that tests can call them.

// The channel text behind a slot's device name: "  (*)" when two slots share one stereo device;
// "   (first:second)" on a device of another channel count, with "*)" when that pair is also used
// by another slot; empty for a slot without device or a device that reports no channels.
// `devices` holds a device index per slot (0 = none); `channelCount` gives a device's channels.
std::array<std::string, 8> PXGridChannelTexts(const std::array<int, 8>& devices,
                                              const std::function<int(int device)>& channelCount);

// Column 1 of a grid row: " ", the device's name and its channel text. An index outside `names`
// (a device list that shrank since the settings were saved) shows the name of device 0, "(None)".
std::string PXGridDeviceText(const std::vector<std::string>& names, int device, const std::string& channelText);

// Milliseconds that `count` buffers of `bytes` bytes of 16-bit stereo frames last, truncated.
int PXBufferMilliseconds(int bytes, int count = 1);
