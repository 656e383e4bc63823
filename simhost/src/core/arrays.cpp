// Arrays: RuntimeArrayCreateSingleDimBoundedArray and the shape each array was
// made with.
#include <map>

#include "core/host_parts.h"
#include "simhost/faults.h"
#include "simhost/host.h"

namespace simhost {
namespace {

// Keyed by handle. Within this file, only ResetArrays removes entries.
std::map<const void*, ArrayShape>& Shapes() {
  static std::map<const void*, ArrayShape> shapes;
  return shapes;
}

// Both values are widened to int64_t for the record. On an injected failure the call answers null
// and no shape is kept.
HostObject CreateBoundedArrayEntry(int32_t elementType, int32_t upperBound) {
  RecordCall("RuntimeArrayCreateSingleDimBoundedArray", {int64_t{elementType}, int64_t{upperBound}});
  if (CallFails("RuntimeArrayCreateSingleDimBoundedArray")) return nullptr;
  HostObject array = CreateObject(ObjectKind::Array, "array");
  Shapes()[array] = ArrayShape{elementType, upperBound};
  return array;
}

}  // namespace

void DefineArrayEntries() { DefineEntry("RuntimeArrayCreateSingleDimBoundedArray", &CreateBoundedArrayEntry); }

void ResetArrays() { Shapes().clear(); }

// Empty for any handle that CreateBoundedArrayEntry did not make.
std::optional<ArrayShape> ArrayShapeOf(const void* array) {
  auto found = Shapes().find(array);
  if (found == Shapes().end()) return std::nullopt;
  return found->second;
}

}  // namespace simhost
