/*
 * Fills the NUMA layer's table with Win32 calls. WindowsTopology looks up the optional kernel32
 * functions before it returns the table, and the entries rely on those pointers. Creating,
 * pinning, resuming and closing a thread are separate entries, so that a caller can pin a thread
 * before its first instruction runs.
 */
#include "platform/windows/topology.h"

#include <process.h>
#include <windows.h>

#include <new>

namespace {

// The search recurses up to 128 plies with quiescence below: more than the default stack.
constexpr unsigned THREAD_STACK_BYTES = 8u << 20;

using HighestNodeFunction = BOOL(WINAPI*)(PULONG);
using NodeMaskFunction = BOOL(WINAPI*)(UCHAR, PULONGLONG);
using IdealProcessorFunction = DWORD(WINAPI*)(HANDLE, DWORD);

// Looked up at run time: older systems (and wine) lack some of them.
HighestNodeFunction highest_node_function;
NodeMaskFunction node_mask_function;
IdealProcessorFunction ideal_processor_function;

template <typename Function>
Function Kernel32(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)))
                : nullptr;
}

bool HighestNode(unsigned long* highest) {
  ULONG value = 0;
  // Both functions are required here because NodeMask calls its pointer without a check.
  if (!highest_node_function || !node_mask_function || !highest_node_function(&value)) return false;
  *highest = value;
  return true;
}

bool NodeMask(unsigned char node, std::uint64_t* mask) {
  ULONGLONG value = 0;
  if (!node_mask_function(node, &value)) return false;
  *mask = value;
  return true;
}

unsigned long IdealProcessor(unsigned long processor) {
  // SetThreadIdealProcessor returns this same value on failure, so callers need one test for both
  // cases.
  if (!ideal_processor_function) return NUMA_NO_IDEAL;
  return ideal_processor_function(GetCurrentThread(), processor);
}

std::uint64_t PinCurrent(std::uint64_t mask) {
  // Returns the previous mask, or 0 on failure; a 32-bit build keeps only the low 32 bits of mask.
  return SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask));
}

// Lives on the heap because StartSuspended returns before the thread reads it; once the thread
// exists, the thread owns it.
struct StartRecord {
  void (*routine)(int);
  int argument;
};

unsigned __stdcall RunThread(void* start) {
  const StartRecord record = *static_cast<StartRecord*>(start);
  // Freed before the routine runs, so the record does not leak if the routine never returns.
  delete static_cast<StartRecord*>(start);
  record.routine(record.argument);
  return 0;
}

void* StartSuspended(void (*routine)(int), int argument) {
  StartRecord* start = new (std::nothrow) StartRecord{routine, argument};
  if (!start) return nullptr;
  const std::uintptr_t handle =
      _beginthreadex(nullptr, THREAD_STACK_BYTES, RunThread, start, CREATE_SUSPENDED, nullptr);
  if (handle) return reinterpret_cast<void*>(handle);
  // No thread was created that could free the record.
  delete start;
  return nullptr;
}

void PinThread(void* handle, std::uint64_t mask) {
  SetThreadAffinityMask(static_cast<HANDLE>(handle), static_cast<DWORD_PTR>(mask));
}

void ResumeThreadHandle(void* handle) { ResumeThread(static_cast<HANDLE>(handle)); }

void CloseThread(void* handle) { CloseHandle(static_cast<HANDLE>(handle)); }

void* Commit(std::size_t length) {
  return VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

[[noreturn]] void Fail() { ExitProcess(GetLastError()); }

}  // namespace

NumaTopology WindowsTopology() {
  highest_node_function = Kernel32<HighestNodeFunction>("GetNumaHighestNodeNumber");
  node_mask_function = Kernel32<NodeMaskFunction>("GetNumaNodeProcessorMask");
  ideal_processor_function = Kernel32<IdealProcessorFunction>("SetThreadIdealProcessor");
  // The order must match the fields of NumaTopology: ResumeThreadHandle and CloseThread have the
  // same type, so swapping them would still compile.
  return {HighestNode, NodeMask,  IdealProcessor, PinCurrent, StartSuspended,
          PinThread,   ResumeThreadHandle, CloseThread, Commit, Fail};
}
