// The resolver: the table of entry names the host serves, their availability, and
// the count of lookups per name.
#include <map>

#include "core/host_parts.h"
#include "simhost/host.h"

namespace simhost {
namespace {

// One name's current answer: address is returned only once this name's lookup count reaches
// presentFromLookup.
struct EntryState {
  void* address = nullptr;
  int presentFromLookup = 1;  // lookups before this one answer null; 0 = never present
};

struct ResolverState {
  std::map<std::string, void*> defaults;
  std::map<std::string, EntryState> entries;
  std::map<std::string, int> lookupCounts;
  // Every non-null name asked for is recorded in order, including names the host does not serve.
  std::vector<std::string> lookups;
};

ResolverState& State() {
  static ResolverState state;
  return state;
}

void* ResolveEntry(const char* name) {
  ResolverState& state = State();
  if (name == nullptr) {
    LedgerProblem("resolver asked for a null name");
    return nullptr;
  }
  const std::string key(name);
  // The count rises before the check. With presentFromLookup 3, the first two lookups of a name
  // answer null, and the third and later ones answer the address.
  const int lookup = ++state.lookupCounts[key];
  state.lookups.push_back(key);
  auto found = state.entries.find(key);
  // A name never defined or configured answers null but is still counted and listed.
  if (found == state.entries.end()) return nullptr;
  const EntryState& entry = found->second;
  if (entry.presentFromLookup <= 0 || lookup < entry.presentFromLookup) return nullptr;
  return entry.address;
}

// For an unknown name, operator[] creates an entry with a null address, present from lookup 1. So
// configuring an undefined name makes it answer null until SetEntryAddress.
EntryState& Entry(const std::string& name) { return State().entries[name]; }

}  // namespace

void DefineDefaultEntry(const char* name, void* address) { State().defaults[name] = address; }

void ResetResolver() {
  ResolverState& state = State();
  state.entries.clear();
  state.lookupCounts.clear();
  state.lookups.clear();
  for (const auto& [name, address] : state.defaults) {
    // Every default comes back as present from the first lookup.
    state.entries[name] = EntryState{address, 1};
  }
}

HostResolver Resolver() { return &ResolveEntry; }

void SetEntryAbsent(const std::string& name) { Entry(name).presentFromLookup = 0; }

void SetEntryPresent(const std::string& name) { Entry(name).presentFromLookup = 1; }

void SetEntryPresentFromLookup(const std::string& name, int lookup) {
  // Values below 1 become 1, so 0 or a negative number means present at once. Only SetEntryAbsent
  // sets 0.
  Entry(name).presentFromLookup = lookup < 1 ? 1 : lookup;
}

void SetEntryAddress(const std::string& name, void* address) {
  EntryState& entry = Entry(name);
  entry.address = address;
  // Setting an address also makes the entry present from the first lookup.
  entry.presentFromLookup = 1;
}

void* DefaultEntryAddress(const std::string& name) {
  auto found = State().defaults.find(name);
  return found == State().defaults.end() ? nullptr : found->second;
}

std::vector<std::string> EntryNames() {
  std::vector<std::string> names;
  // Only default names are listed, not names added through the Set functions; std::map yields them
  // in sorted order.
  for (const auto& entry : State().defaults) names.push_back(entry.first);
  return names;
}

int LookupCount(const std::string& name) {
  auto found = State().lookupCounts.find(name);
  return found == State().lookupCounts.end() ? 0 : found->second;
}

const std::vector<std::string>& Lookups() { return State().lookups; }

}  // namespace simhost
