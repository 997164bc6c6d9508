#pragma once
// The Windows headers, without the macros that would rename our own interface operations
// (windows.h turns CreateWaitableTimer into CreateWaitableTimerW).

#include <windows.h>

#undef CreateWaitableTimer
