// The record of host calls.
#include "core/host_parts.h"
#include "simhost/host.h"

namespace simhost {
namespace {

// Holds every recorded host call, in call order, until ResetCallRecord.
std::vector<HostCall>& CallLog() {
  static std::vector<HostCall> calls;
  return calls;
}

}  // namespace

void ResetCallRecord() { CallLog().clear(); }

void RecordCall(const char* entry, std::vector<CallArg> args) { CallLog().push_back(HostCall{entry, std::move(args)}); }

const std::vector<HostCall>& Calls() { return CallLog(); }

// Copies of the matching calls, in their original order.
std::vector<HostCall> CallsOf(const std::string& entry) {
  std::vector<HostCall> matching;
  for (const HostCall& call : CallLog()) {
    if (call.entry == entry) matching.push_back(call);
  }
  return matching;
}

// Only the entry names, one per call, repeats included.
std::vector<std::string> CallSequence() {
  std::vector<std::string> names;
  for (const HostCall& call : CallLog()) names.push_back(call.entry);
  return names;
}

}  // namespace simhost
