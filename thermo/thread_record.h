// This thread's copy of a thread_local record as a plain reference, for a
// routine that uses the record many times. In a shared library (the Python
// module) every naming of a thread_local is a call that looks up this
// thread's copy, and the compiler repeats that call at each use rather than
// keep the address: it counts the address as cheap to recompute. An address
// read back through a volatile cannot be recomputed, so the routine keeps it
// like any other pointer, and the look-up happens once.
#pragma once

namespace brine {

template <class T>
T& thread_record(T& record) noexcept {
  T* volatile address = &record;
  return *address;
}

}  // namespace brine
