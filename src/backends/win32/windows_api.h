#pragma once
// The Windows headers, without the macros that would rename our own interface operations
// (windows.h turns CreateWaitableTimer into CreateWaitableTimerW, CreateWindow into
// CreateWindowW). Windows code includes this instead of <windows.h>.

#include <windows.h>

#undef CreateWaitableTimer
#undef CreateWindow
