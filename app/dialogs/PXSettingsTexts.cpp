/*
 * Builds the settings dialog's grid texts from device indices and channel counts, and converts
 * buffer sizes to milliseconds.
 */
#include "PXSettingsTexts.h"

#include "DQSignal.h"

std::array<std::string, 8> PXGridChannelTexts(const std::array<int, 8>& devices,
                                              const std::function<int(int device)>& channelCount)
{
    std::array<std::string, 8> texts;
    for (size_t s = 0; s < devices.size(); ++s) {
        const int d = devices[s];
        if (d == 0) continue;
        // For example, with slots {3,3,3} on a four-channel device: slot 0 gets "(1:2*)", since
        // total 6 % 4 = 2 > 1; slot 1 gets "(3:4)"; slot 2 wraps to offset 4, first 1, "(1:2*)".
        int total = 0, offset = 0;  // device channels of all slots on d, and of those before s
        for (size_t o = 0; o < devices.size(); ++o) {
            if (devices[o] != d) continue;
            total += 2;
            if (o < s) offset += 2;
        }
        const int n = channelCount(d);
        if (n <= 0) continue;
        if (n == 2) {
            if (total > 2) texts[s] = "  (*)";
            continue;
        }
        const int first = offset % n + 1;
        const bool shared = 2 * n <= total || (n < total && first < total % n);
        texts[s] = "   (" + std::to_string(first) + ":" + std::to_string(first + 1) + (shared ? "*)" : ")");
    }
    return texts;
}

std::string PXGridDeviceText(const std::vector<std::string>& names, int device, const std::string& channelText)
{
    const bool listed = device >= 0 && static_cast<size_t>(device) < names.size();
    // An index outside the list shows names[0], or "(None)" when the list is empty.
    const std::string name = listed ? names[static_cast<size_t>(device)] : (names.empty() ? "(None)" : names[0]);
    return " " + name + channelText;
}

int PXBufferMilliseconds(int bytes, int count)
{
    // Four bytes per 16-bit stereo frame, so 4096 bytes are 1024 frames; frames over the sample
    // rate give seconds.
    const int frames = bytes / 4;
    return static_cast<int>(frames / DQSampleRate * 1000.0 * count);
}
