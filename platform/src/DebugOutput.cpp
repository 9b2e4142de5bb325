// Debugger output goes to standard error: there is no debugger channel.
#include <windows.h>

#include <stdio.h>

extern "C" void OutputDebugStringA(LPCSTR lpOutputString) {
  if (!lpOutputString) return;
  fputs(lpOutputString, stderr);
  fflush(stderr);
}
