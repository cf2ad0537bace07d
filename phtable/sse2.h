// SSE2 where the machine has it: BRINE_PHTABLE_SSE2 is 1 and <emmintrin.h>
// is included. Elsewhere, or with BRINE_PHTABLE_PORTABLE (the sanitizer
// build, so that the tests run both), it is 0 and the callers take their
// portable paths, which give the same text and the same states.
#pragma once

#if defined(__SSE2__) && !defined(BRINE_PHTABLE_PORTABLE)
#define BRINE_PHTABLE_SSE2 1
#include <emmintrin.h>
#else
#define BRINE_PHTABLE_SSE2 0
#endif
