// Starting search threads and the processor's spin-wait hint, one implementation per platform.
#pragma once

// Prepares the attributes of the threads started below; called once at start-up.
void InitializeThreadStart();
// Starts a detached thread that runs routine(argument); false when the system refused it. The
// Windows build starts helper `argument` on its NUMA node.
bool StartDetachedThread(void (*routine)(int), int argument);
// Runs work(context) where thread tid's memory lives (its NUMA node on Windows; anywhere on
// POSIX), so that the pages it touches first are placed there.
void RunOnThreadNode(int tid, void (*work)(void*), void* context);
// After a search: the main thread, pinned while it started helpers on their nodes, gets its own
// processors back (nothing to do on POSIX).
void RestoreMainThreadAffinity();

// Tells the processor that the caller spins, which frees resources for a sibling hyperthread.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}
