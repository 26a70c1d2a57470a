#pragma once

// Calls of the replaceable global allocation functions made by this program so far: every form of
// operator new and operator new[], plain, aligned (std::align_val_t, as a DQSignal's block is
// allocated) and nothrow. A test program counts them when it is declared with ALLOCATION_COUNT
// (tests/CMakeLists.txt); tests compare two readings around code that must not allocate.

// Calls from every thread.
long AllocationCount();
// Calls from the calling thread alone: what code run on this thread allocated, whatever other
// threads (a Qt platform's, a test's helper) do meanwhile.
long ThreadAllocationCount();

// Calls of the global operator delete (every form) from the calling thread alone.
long ThreadFreeCount();

// The calling thread's allocations since the object was made.
class ThreadAllocations {
public:
    ThreadAllocations() : start(ThreadAllocationCount()) {}
    long Count() const { return ThreadAllocationCount() - start; }

private:
    long start;
};

// The calling thread's calls of operator delete since the object was made.
class ThreadFrees {
public:
    ThreadFrees() : start(ThreadFreeCount()) {}
    long Count() const { return ThreadFreeCount() - start; }

private:
    long start;
};
