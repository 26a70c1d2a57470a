#pragma once

// What a scroll bar reports: the step the user asked for. The numbers are those the scroll
// handlers have always used (line, page, thumb position and track, the two ends, end of gesture).
enum TScrollCode {
    scLineUp = 0,     // one line toward the start (left arrow)
    scLineDown = 1,   // one line toward the end (right arrow)
    scPageUp = 2,     // one page toward the start
    scPageDown = 3,   // one page toward the end
    scPosition = 4,   // the thumb was released at a position
    scTrack = 5,      // the thumb is being dragged
    scTop = 6,        // to the start
    scBottom = 7,     // to the end
    scEndScroll = 8,  // the gesture is over
};
