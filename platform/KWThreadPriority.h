#pragma once

#include <thread>

// Scheduling of the time-critical threads (the audio stream's threads and the device threads).
// Time-critical means SCHED_FIFO; where the system refuses it (no real-time rights), the thread
// silently stays at normal priority and runs all the same.

// Asks for SCHED_FIFO for `thread`; true when granted. Any thread.
bool KWSetTimeCriticalPriority(std::thread& thread) noexcept;
// The calling thread.
bool KWSetTimeCriticalPriority() noexcept;
// Back to normal scheduling (SCHED_OTHER) for the calling thread.
void KWSetNormalPriority() noexcept;
