// Raised exceptions: RuntimeRaiseException, and REALSetPropValueString, through
// which a plug-in sets an exception's Message before raising it.
#include <map>

#include "core/host_parts.h"
#include "simhost/exceptions.h"
#include "simhost/host.h"

namespace simhost {
namespace {

// Properties are keyed by object address, then by exact name. Each non-null string is held by a
// Retain of its own.
struct ExceptionState {
  std::map<const void*, std::map<std::string, HostString>> stringProperties;
  std::vector<HostObject> raised;  // the host holds each raised exception's reference
};

// A function-local static: one state for the process, kept until ResetExceptions replaces it.
ExceptionState& State() {
  static ExceptionState state;
  return state;
}

// The call is recorded before any check, so rejected calls appear in the record too. A null text
// is accepted and stored as null.
bool SetPropValueStringEntry(HostObject object, const char* propertyName, HostString text) {
  const std::string name = propertyName == nullptr ? std::string() : std::string(propertyName);
  RecordCall("REALSetPropValueString", {static_cast<const void*>(object), name, static_cast<const void*>(text)});
  if (object == nullptr || !IsAlive(object)) {
    LedgerProblem("REALSetPropValueString on an object that is not alive");
    return false;
  }
  if (text != nullptr && !IsAlive(text)) {
    LedgerProblem("REALSetPropValueString with a string that is not alive");
    return false;
  }
  auto& properties = State().stringProperties[object];
  // The new string is retained before the previous one is released. Assigning the same string
  // again therefore never drops its count to zero in between.
  if (text != nullptr) Retain(text);
  auto previous = properties.find(name);
  if (previous != properties.end() && previous->second != nullptr) Release(previous->second);
  properties[name] = text;
  return true;
}

// No Retain is taken here. HandleRaisedExceptions releases each stored exception, so the host ends
// up holding the reference passed in.
void RaiseExceptionEntry(HostObject exception) {
  RecordCall("RuntimeRaiseException", {static_cast<const void*>(exception)});
  if (exception == nullptr) {
    LedgerProblem("RuntimeRaiseException with a null exception");
    return;
  }
  if (!IsAlive(exception)) {
    LedgerProblem("RuntimeRaiseException with an object that is not alive");
    return;
  }
  State().raised.push_back(exception);
}

}  // namespace

void DefineExceptionEntries() {
  DefineEntry("REALSetPropValueString", &SetPropValueStringEntry);
  DefineEntry("RuntimeRaiseException", &RaiseExceptionEntry);
}

void ResetExceptions() { State() = ExceptionState{}; }

// Releases every stored string and sets its entry to null; the entries themselves stay. Raised
// exceptions are released only while still alive, and the list is then cleared.
void HandleRaisedExceptions() {
  ExceptionState& state = State();
  for (auto& [object, properties] : state.stringProperties) {
    for (auto& [name, text] : properties) {
      if (text != nullptr && IsAlive(text)) Release(text);
      text = nullptr;
    }
  }
  for (HostObject exception : state.raised) {
    if (IsAlive(exception)) Release(exception);
  }
  state.raised.clear();
}

// Read this before HandleRaisedExceptions, which clears the list. A Message set to null gives an
// empty message; no Message at all leaves it nullopt. The lookup is by exact case.
std::vector<RaisedException> RaisedExceptions() {
  std::vector<RaisedException> raised;
  for (HostObject exception : State().raised) {
    RaisedException entry{exception, ClassNameOf(exception), std::nullopt};
    auto properties = State().stringProperties.find(exception);
    if (properties != State().stringProperties.end()) {
      auto message = properties->second.find("Message");
      if (message != properties->second.end()) {
        entry.message = message->second == nullptr ? std::string() : StringBytes(message->second);
      }
    }
    raised.push_back(entry);
  }
  return raised;
}

}  // namespace simhost
