// Marks on the benchmark trace (toolkit/qt/trace.h): the steps a reply takes
// from the port to the screen, so that a slow one can be followed. Nothing is
// written, and a mark costs one test, unless a program installs a sink.
#pragma once

namespace platform {

using TraceSink = void (*)(const char* what);

inline TraceSink traceSink = nullptr;

// Installs the sink the marks go to (nullptr: none) and returns the old one.
inline TraceSink InstallTraceSink(TraceSink sink) {
  const TraceSink previous = traceSink;
  traceSink = sink;
  return previous;
}

inline void TraceMark(const char* what) {
  if (traceSink != nullptr) traceSink(what);
}

}  // namespace platform
