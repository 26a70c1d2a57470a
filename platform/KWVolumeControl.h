#pragma once

#include <optional>
#include <string>
#include <vector>

// The desktop's volume control: pavucontrol when it is installed (PulseAudio and PipeWire
// desktops), else, when an ALSA card with a mixer exists, alsamixer in the desktop's terminal.
struct KWVolumeControlCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// What would be started; nothing when the system offers no volume control. UI thread.
std::optional<KWVolumeControlCommand> KWFindVolumeControl();
// Whether an ALSA sound card exists (every card has a mixer control interface). Any thread.
bool KWHasAlsaMixer();
// Starts the volume control without a shell; false when there is none or it did not start.
bool KWStartVolumeControl();
