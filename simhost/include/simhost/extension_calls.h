// Calling a method that a plug-in added to one of the host's own classes (a class
// extension, such as Picture.BlurKWZ) on an object of that class, the way the host
// does when project code calls it. As for members of registered classes (see
// members.h), a call the host could not make calls nothing, yields null and is
// noted in the ledger.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/members.h"

namespace simhost {

// The first method with this declaration and a function among the extensions of
// extendedClass, called with receiver followed by arguments.
std::optional<MemberResult> CallExtensionMethod(HostObject receiver, const std::string& extendedClass,
                                                const std::string& declaration,
                                                const std::vector<MemberValue>& arguments = {});

}  // namespace simhost
