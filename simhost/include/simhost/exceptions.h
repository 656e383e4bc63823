// The exceptions plug-ins raise through the simulated host (RuntimeRaiseException),
// as project code would catch them: class and Message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/host.h"

namespace simhost {

struct RaisedException {
  HostObject exception;
  std::string className;
  std::optional<std::string> message;  // the Message property, when it was set
};

// Every exception raised since Reset(), in order, with its message as it stands now.
std::vector<RaisedException> RaisedExceptions();

// What the host does once project code has handled the raised exceptions: it
// drops its references to them and to the strings their properties hold. Call
// before LedgerReport().
void HandleRaisedExceptions();

}  // namespace simhost
