// Planned failures, the one kind every fault control of our test side uses: the
// stand-in's GlobalAlloc, the simulated host's failing entries and its scratch
// memory accounting on Windows. Requests of a service are numbered from 1; a plan
// makes the nth request from now on fail, once (a transient refusal) or from then
// on (the service is gone).
//
// Header only and free of Win32 types, so that the simulated host's Windows build,
// which has no stand-in, uses the same plan.
#pragma once

#include <cstdint>

namespace win32_standin {

enum class FailureMode {
  Once,        // only the planned request fails
  FromThenOn,  // the planned request and every later one fail
};

struct FailurePlan {
  uint64_t failAt = 0;  // number of the request that fails first; 0: none planned
  FailureMode mode = FailureMode::Once;
};

// Plans the failure of the nth request after the requests made so far (nth 0:
// no failure). Replaces an earlier plan.
inline void PlanFailure(FailurePlan& plan, uint64_t requestsSoFar, uint64_t nth, FailureMode mode) {
  plan.failAt = nth == 0 ? 0 : requestsSoFar + nth;
  plan.mode = mode;
}

// Whether the request with this number fails.
inline bool RequestFails(const FailurePlan& plan, uint64_t request) {
  if (plan.failAt == 0 || request < plan.failAt) return false;
  return request == plan.failAt || plan.mode == FailureMode::FromThenOn;
}

// Requests are numbered from 1 again after requestsSoFar of them: a planned
// failure keeps its distance from now; one that is over stays over.
inline void RenumberRequests(FailurePlan& plan, uint64_t requestsSoFar) {
  if (plan.failAt > requestsSoFar) {
    plan.failAt -= requestsSoFar;
  } else if (plan.failAt != 0) {
    plan.failAt = plan.mode == FailureMode::FromThenOn ? 1 : 0;
  }
}

}  // namespace win32_standin
