// How the parts of the simulated host join up: each part defines its default
// entries once, resets its own state on Reset(), and may add lines of its own to
// the ledger. The table of parts is in reset.cpp.
#pragma once

#include <string>
#include <vector>

#include "simhost/host.h"

namespace simhost {

// Makes name a default entry served by address (the resolver's table).
void DefineDefaultEntry(const char* name, void* address);

template <typename Function>
void DefineEntry(const char* name, Function* function) {
  DefineDefaultEntry(name, reinterpret_cast<void*>(function));
}

// One part of the host; any function may be null.
struct HostPart {
  void (*defineEntries)();    // its default entries, defined at the first Reset()
  void (*reset)();            // back to its start, at every Reset()
  LedgerChecker checkLedger;  // its lines of LedgerReport()
};

void ResetResolver();
void ResetCallRecord();

// core/objects.cpp
void DefineObjectEntries();
void ResetObjects();
// How the ledger names an object: its kind and class ("picture", "instance SKProductKWZ").
std::string DescribeObject(const void* handle);
// core/ledger.cpp
void ResetLedger();
// core/registrations.cpp
void DefineRegistrationEntries();
void ResetRegistrations();
// core/strings.cpp
void DefineStringEntries();
// core/arrays.cpp
void DefineArrayEntries();
void ResetArrays();
// classes/instances.cpp
void DefineInstanceEntries();
void ResetInstances();
// classes/exceptions.cpp
void DefineExceptionEntries();
void ResetExceptions();
// pictures/pictures.cpp
void DefinePictureEntries();
void ResetPictures();
void CheckPictures(std::vector<std::string>& problems);
// faults/scratch_memory.cpp
void ResetScratchMemory();
void CheckScratchMemory(std::vector<std::string>& problems);
// faults/call_failures.cpp
void ResetCallFailures();

}  // namespace simhost
