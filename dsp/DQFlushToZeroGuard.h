#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

// Sets flush-to-zero and denormals-are-zero for the current thread while it lives, and restores
// the previous mode when it ends. One guard wraps each device buffer on the audio thread and each
// offline render, so that no processor computes with denormal numbers (which cost a hundred times
// the time of normal ones on x86) and no processor needs to set the mode itself.
class DQFlushToZeroGuard {
public:
    DQFlushToZeroGuard() noexcept : saved(Read()) { Write(saved | Bits); }
    ~DQFlushToZeroGuard() { Write(saved); }
    DQFlushToZeroGuard(const DQFlushToZeroGuard&) = delete;
    DQFlushToZeroGuard& operator=(const DQFlushToZeroGuard&) = delete;

    // Whether the current thread flushes denormal results to zero.
    static bool IsActive() noexcept { return (Read() & Bits) == Bits; }

private:
#if defined(__SSE__) || defined(__x86_64__)
    using Word = unsigned int;
    static constexpr Word Bits = 0x8040;  // MXCSR: flush-to-zero (bit 15), denormals-are-zero (bit 6)
    static Word Read() noexcept { return _mm_getcsr(); }
    static void Write(Word w) noexcept { _mm_setcsr(w); }
#elif defined(__aarch64__)
    using Word = unsigned long;
    static constexpr Word Bits = 1ul << 24;  // FPCR.FZ
    static Word Read() noexcept
    {
        Word w;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(w));
        return w;
    }
    static void Write(Word w) noexcept { __asm__ __volatile__("msr fpcr, %0" : : "r"(w)); }
#else
    using Word = unsigned int;
    static constexpr Word Bits = 0;
    static Word Read() noexcept { return 0; }
    static void Write(Word) noexcept {}
#endif

    Word saved;  // the mode before the guard
};
