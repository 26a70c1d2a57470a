/*
 * Chooses a volume-control program by checking which helpers are installed, preferring the
 * graphical mixer over a terminal mixer, and launches the choice detached.
 */
#include "KWVolumeControl.h"

#include <alsa/asoundlib.h>

#include "KWProcesses.h"

bool KWHasAlsaMixer()
{
    int card = -1;
    // Starting from -1 asks for the first card; card stays -1 when none exists.
    return snd_card_next(&card) == 0 && card >= 0;
}

std::optional<KWVolumeControlCommand> KWFindVolumeControl()
{
    if (!KWFindProgram("pavucontrol").empty()) return KWVolumeControlCommand{"pavucontrol", {}};
    if (KWHasAlsaMixer() && !KWFindProgram("alsamixer").empty() && !KWFindProgram("x-terminal-emulator").empty())
        return KWVolumeControlCommand{"x-terminal-emulator", {"-e", "alsamixer"}};
    return std::nullopt;
}

bool KWStartVolumeControl()
{
    const auto command = KWFindVolumeControl();
    return command && KWStartDetached(command->program, command->arguments);
}
