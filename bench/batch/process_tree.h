#pragma once
// The benchmark's process and every process below it (the browser engine's zygotes, renderers
// and helper processes): their memory now, and the CPU time the whole tree has used so far,
// read from /proc.

#include <sys/types.h>

#include <vector>

namespace plakaru::bench {

// This process and every process below it, each parent before its children.
std::vector<pid_t> ProcessTree();

struct Memory {
    long rssKb = 0;
    long pssKb = 0;
};

// Resident (RSS) and proportional (PSS, shared pages counted once) memory, summed over the tree.
Memory TreeMemory();

// CPU time (user and system) of the tree so far, in seconds: of this process, and of the
// processes below it. Each process of the tree is counted once, live or ended:
// - a live process by its own times (/proc/PID/stat utime and stime, every thread of it, ended
//   threads too); this process by its CPU clock (CLOCK_PROCESS_CPUTIME_ID), which has
//   nanoseconds where /proc has ticks of 10 ms;
// - an ended process that its parent has waited for inside the parent's times of waited-for
//   children (cutime and cstime; getrusage(RUSAGE_CHILDREN) for this process), which hold that
//   child's own times and those of every child it waited for in turn. The engine's processes
//   all wait for theirs: a renderer that ends is waited for by the zygote it was forked from,
//   a zygote or helper by this process; an ended process that nobody has waited for yet is
//   still listed, and counted by its own times.
// A process that ends between reading its parent and reading itself would be missed (or, read
// before its parent's wait and the parent after it, counted twice): the tree is listed again
// after the reading and read anew until both listings agree and every process could be read.
// A process whose parent ended before it would leave the tree (the kernel hands it to init);
// the engine's processes keep their parents until the engine shuts down. (This process does not
// wait for its zygotes when it exits, so what /usr/bin/time or perf stat give for a whole run
// leaves them out. Under a parent that makes itself the subreaper (PR_SET_CHILD_SUBREAPER) and
// waits for every process that ends below it, that parent's RUSAGE_CHILDREN is the reading at
// the end plus the engine's shutdown: nothing is missed or counted twice.)
struct Cpu {
    double own = 0;     // this process and its waited-for children
    double engine = 0;  // the live processes below this one, with their waited-for children
    int processes = 0;  // in the tree, this one included
    [[nodiscard]] double Total() const { return own + engine; }
};

Cpu TreeCpu();

// CPU time (user and system) of the calling thread so far, in seconds, with the slice it is
// running now: right for timing a few milliseconds of its own work.
double ThreadCpu();

}  // namespace plakaru::bench
