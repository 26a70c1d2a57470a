#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

// Saves the calling thread's floating-point environment (the SSE control and status word with its
// flush-to-zero, denormals-are-zero and rounding bits, and the x87 control word) and restores it
// when it ends. Wraps every call into a plug-in: a plug-in may change the mode and not put it back,
// which would change every later computation of the host on that thread. Audio thread safe.
class VSTFloatingPointGuard {
public:
    VSTFloatingPointGuard() noexcept
    {
#if defined(__x86_64__)
        mxcsr = _mm_getcsr();
        __asm__ __volatile__("fnstcw %0" : "=m"(x87));
#endif
    }
    ~VSTFloatingPointGuard()
    {
#if defined(__x86_64__)
        // Exception flags raised inside the plug-in are dropped with the rest of its changes.
        _mm_setcsr(mxcsr);
        __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87));
#endif
    }
    VSTFloatingPointGuard(const VSTFloatingPointGuard&) = delete;
    VSTFloatingPointGuard& operator=(const VSTFloatingPointGuard&) = delete;

private:
    unsigned int mxcsr = 0;  // SSE control and status
    uint16_t x87 = 0;        // x87 control word
};
