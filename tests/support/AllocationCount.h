#pragma once

// Number of calls of the global operator new made by this program so far (every thread).
// Tests compare two readings around code that must not allocate.
long AllocationCount();
