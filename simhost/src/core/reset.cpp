// Reset(): brings every part of the simulated host back to its start.
#include "core/host_parts.h"
#include "simhost/host.h"

namespace simhost {
namespace {

// Reset() runs the reset functions in this order, top to bottom, and skips any part's null
// function. Entries are defined in the same order.
const HostPart kHostParts[] = {
    {nullptr, &ResetCallRecord, nullptr},
    {&DefineObjectEntries, &ResetObjects, nullptr},
    {nullptr, &ResetLedger, nullptr},
    {&DefineRegistrationEntries, &ResetRegistrations, nullptr},
    {&DefineStringEntries, nullptr, nullptr},
    {&DefineArrayEntries, &ResetArrays, nullptr},
    {&DefineExceptionEntries, &ResetExceptions, nullptr},
    {&DefineInstanceEntries, &ResetInstances, nullptr},
    {&DefinePictureEntries, &ResetPictures, &CheckPictures},
    {nullptr, &ResetScratchMemory, &CheckScratchMemory},
    {nullptr, &ResetCallFailures, nullptr},
};

}  // namespace

void Reset() {
  // Entries and checkers are joined only on the first call. Default entries stay in the resolver's
  // defaults, which no reset clears.
  static bool partsJoined = false;
  if (!partsJoined) {
    partsJoined = true;
    for (const HostPart& part : kHostParts) {
      if (part.defineEntries != nullptr) part.defineEntries();
      if (part.checkLedger != nullptr) AddLedgerChecker(part.checkLedger);
    }
  }
  for (const HostPart& part : kHostParts) {
    if (part.reset != nullptr) part.reset();
  }
  // The resolver is reset last, after every part has defined its entries. Its table is rebuilt
  // from the complete defaults, dropping per-test availability and address changes.
  ResetResolver();
}

}  // namespace simhost
