// Fuzzes check as it reads a plug-in's records: the fuzz input describes records
// line by line, they are registered with the simulated host through its entries,
// as a plug-in registers them, and check's findings run over what the host
// captured (the declaration parser, names, lists and counts, duplicates, the order
// of classes). Its two reports must then hold: the text one finding per line and
// nothing a terminal would act on, the JSON written (valid UTF-8).
//
// One line per instruction, its first byte the instruction, the rest its text (a
// byte 0x01 in the text stands for a line feed):
//   V n     announce interface version n        C name  a class ("C" alone: a null name)
//   X name  an extension of name                M name  a module
//   0       a null class definition             S name  the superclass of the last class
//   R n     the last record's version           D n     its instance data size
//   Z n     its reserved word n set              m decl  a method (its function set)
//   a decl  a method with a setter alone        b decl  a method with both
//   n decl  a method with neither               s decl  a shared method
//   p N:T   a property with accessor functions  h N:T@o a property the host stores at o
//   q N:T   a shared property                   e decl  an event
//   k decl  a constant                          r x     the last member of list x: its
//                                                       reserved word set (x: p q e k)
//   L x n   list x (one of m s p q e k) null, with count n
//   N x n   list x's count set to n (below, above or at its length)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "check/check_findings.h"
#include "check/check_report.h"
#include "frame/host_abi.h"
#include "simhost/host.h"

namespace {

constexpr size_t kMaxRecords = 16;
constexpr size_t kMaxMembers = 32;

void Check(bool condition) {
  if (!condition) std::abort();
}

void KWZ_CDECL Function() {}

template <typename Definition>
struct ListPlan {
  std::vector<Definition> items;
  bool null = false;
  std::optional<int32_t> count;

  Definition* Pointer() { return null || items.empty() ? nullptr : items.data(); }
  int32_t Count() const { return count ? *count : static_cast<int32_t>(items.size()); }
};

struct RecordPlan {
  char kind = 'C';  // C, X, M, or 0 for a null definition
  const char* name = nullptr;
  const char* superclass = nullptr;
  int32_t version = kPluginInterfaceVersion;
  int32_t instanceDataSize = 0;
  uint32_t reserved[6] = {};
  uint32_t reserved0 = 0;
  ListPlan<MethodDefinition> methods, sharedMethods;
  ListPlan<PropertyDefinition> properties, sharedProperties;
  ListPlan<EventDefinition> events;
  ListPlan<ConstantDefinition> constants;
  ClassDefinition classRecord{};
  ModuleDefinition moduleRecord{};
};

int32_t Number(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

// The texts the records point into: a deque keeps each where it is.
struct Texts {
  std::deque<std::string> kept;
  const char* Keep(std::string text) {
    kept.push_back(std::move(text));
    return kept.back().c_str();
  }
};

PropertyDefinition Property(Texts& texts, const std::string& text, bool hostStored) {
  PropertyDefinition p{};
  const size_t colon = text.find(':');
  const size_t at = text.find('@');
  p.name = texts.Keep(text.substr(0, colon));
  p.type = texts.Keep(colon == std::string::npos ? "" : text.substr(colon + 1, at - colon - 1));
  p.getter = hostStored ? kHostAccessor : reinterpret_cast<PropertyAccessor>(&Function);
  p.setter = p.getter;
  p.param = at == std::string::npos ? 0 : Number(text.substr(at + 1));
  return p;
}

MethodDefinition Method(Texts& texts, const std::string& text, bool reads, bool assigns) {
  return {reads ? &Function : nullptr, assigns ? &Function : nullptr, texts.Keep(text), 0};
}

template <typename Definition>
void SetList(ListPlan<Definition>& list, bool null, int32_t count) {
  list.null = list.null || null;
  list.count = count;
}

// L and N: the list named by text's first byte, the count after it.
void ListInstruction(RecordPlan& r, const std::string& text, bool null) {
  if (text.empty()) return;
  const int32_t count = Number(text.substr(1));
  switch (text[0]) {
    case 'm':
      SetList(r.methods, null, count);
      break;
    case 's':
      SetList(r.sharedMethods, null, count);
      break;
    case 'p':
      SetList(r.properties, null, count);
      break;
    case 'q':
      SetList(r.sharedProperties, null, count);
      break;
    case 'e':
      SetList(r.events, null, count);
      break;
    case 'k':
      SetList(r.constants, null, count);
      break;
    default:
      break;
  }
}

// r: the reserved word of the last member of the list named by text's first byte.
void ReservedInstruction(RecordPlan& r, const std::string& text) {
  const char list = text.empty() ? 'p' : text[0];
  if (list == 'p' && !r.properties.items.empty()) r.properties.items.back().reserved1[1] = 1;
  if (list == 'q' && !r.sharedProperties.items.empty()) r.sharedProperties.items.back().reserved1[2] = 1;
  if (list == 'e' && !r.events.items.empty()) r.events.items.back().reserved = 1;
  if (list == 'k' && !r.constants.items.empty()) r.constants.items.back().reserved[1] = 1;
}

// A count may not claim more records than the list has (the host would read past
// it, as it would past any plug-in's list): above the length it is the length.
template <typename Definition>
int32_t SafeCount(const ListPlan<Definition>& list) {
  const int32_t count = list.Count();
  return list.null ? count : std::min(count, static_cast<int32_t>(list.items.size()));
}

void Build(RecordPlan& r) {
  if (r.kind == 'M') {
    ModuleDefinition& d = r.moduleRecord;
    d.version = r.version;
    d.name = r.name;
    d.methods = r.methods.Pointer();
    d.methodCount = SafeCount(r.methods);
    d.constants = r.constants.Pointer();
    d.constantCount = SafeCount(r.constants);
    for (int i = 0; i < 6; ++i) d.reserved[i] = r.reserved[i];
    return;
  }
  ClassDefinition& d = r.classRecord;
  d.version = r.version;
  d.name = r.name;
  d.superclassName = r.superclass;
  d.instanceDataSize = r.instanceDataSize;
  d.reserved0 = r.reserved0;
  d.properties = r.properties.Pointer();
  d.propertyCount = SafeCount(r.properties);
  d.methods = r.methods.Pointer();
  d.methodCount = SafeCount(r.methods);
  d.events = r.events.Pointer();
  d.eventCount = SafeCount(r.events);
  for (int i = 0; i < 5; ++i) d.reserved1[i] = r.reserved[i];
  d.constants = r.constants.Pointer();
  d.constantCount = SafeCount(r.constants);
  d.classProperties = r.sharedProperties.Pointer();
  d.classPropertyCount = SafeCount(r.sharedProperties);
  d.classMethods = r.sharedMethods.Pointer();
  d.classMethodCount = SafeCount(r.sharedMethods);
}

// Reads the instructions into records (bounded in number), and the versions to
// announce.
void Read(const std::string& input, Texts& texts, std::deque<RecordPlan>& records, std::vector<int32_t>& versions) {
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const char op = line[0];
    const bool bare = line.size() == 1;
    std::string text = line.size() > 2 ? line.substr(2) : std::string();
    for (char& c : text) c = c == '\x01' ? '\n' : c;
    if (op == 'V') {
      if (versions.size() < 4) versions.push_back(Number(text));
      continue;
    }
    if (op == 'C' || op == 'X' || op == 'M' || op == '0') {
      if (records.size() == kMaxRecords) break;
      records.emplace_back();
      records.back().kind = op;
      records.back().name = bare && op == 'C' ? nullptr : texts.Keep(text);
      continue;
    }
    if (records.empty()) continue;
    RecordPlan& r = records.back();
    const auto add = [&](auto& list, auto item) {
      if (list.items.size() < kMaxMembers) list.items.push_back(item);
    };
    switch (op) {
      case 'S':
        r.superclass = texts.Keep(text);
        break;
      case 'R':
        r.version = Number(text);
        break;
      case 'D':
        r.instanceDataSize = Number(text);
        break;
      case 'Z': {
        const int32_t word = Number(text);
        if (word < 0)
          r.reserved0 = 1;
        else
          r.reserved[word % 6] = 1;
        break;
      }
      case 'm':
        add(r.methods, Method(texts, text, true, false));
        break;
      case 'a':
        add(r.methods, Method(texts, text, false, true));
        break;
      case 'b':
        add(r.methods, Method(texts, text, true, true));
        break;
      case 'n':
        add(r.methods, Method(texts, text, false, false));
        break;
      case 's':
        add(r.sharedMethods, Method(texts, text, true, false));
        break;
      case 'p':
        add(r.properties, Property(texts, text, false));
        break;
      case 'h':
        add(r.properties, Property(texts, text, true));
        break;
      case 'q':
        add(r.sharedProperties, Property(texts, text, false));
        break;
      case 'e':
        add(r.events, EventDefinition{texts.Keep(text), 0});
        break;
      case 'k':
        add(r.constants, ConstantDefinition{texts.Keep(text), {0, 0}});
        break;
      case 'r':
        ReservedInstruction(r, text);
        break;
      case 'L':
        ListInstruction(r, text, true);
        break;
      case 'N':
        ListInstruction(r, text, false);
        break;
      default:
        break;
    }
  }
}

void Register(std::deque<RecordPlan>& records, const std::vector<int32_t>& versions) {
  const HostResolver resolver = simhost::Resolver();
  using Announce = void(KWZ_CDECL*)(int32_t);
  using RegisterClass = void(KWZ_CDECL*)(ClassDefinition*);
  using RegisterModule = void(KWZ_CDECL*)(ModuleDefinition*);
  const auto announce = reinterpret_cast<Announce>(resolver("RegisterPluginVersion"));
  const auto registerClass = reinterpret_cast<RegisterClass>(resolver("PluginRegisterClass"));
  const auto extend = reinterpret_cast<RegisterClass>(resolver("PluginRegisterClassExtension"));
  const auto registerModule = reinterpret_cast<RegisterModule>(resolver("PluginRegisterModule"));
  for (int32_t version : versions) announce(version);
  for (RecordPlan& r : records) {
    Build(r);
    if (r.kind == '0') registerClass(nullptr);
    if (r.kind == 'C') registerClass(&r.classRecord);
    if (r.kind == 'X') extend(&r.classRecord);
    if (r.kind == 'M') registerModule(&r.moduleRecord);
  }
}

// The text report: one line per finding and the summary, only line feeds of its
// own, valid UTF-8 (as nlohmann's writer judges it).
void CheckText(const std::vector<plughost::Finding>& findings, size_t records) {
  const std::string text = plughost::CheckText("plugin", findings, records);
  size_t lines = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    Check(byte >= 0x20 || byte == '\n');
    Check(byte != 0x7F);
    lines += c == '\n' ? 1 : 0;
  }
  Check(lines == findings.size() + 1);
  Check(text.find("\xE2\x80\xAE") == std::string::npos);
  (void)nlohmann::json(text).dump();  // throws, and so aborts, on invalid UTF-8
}

// The JSON report: written at all means valid UTF-8, as JsonText's writer throws
// (and so aborts here) on any string left invalid.
void CheckJson(const std::vector<plughost::Finding>& findings, size_t records) {
  Check(!plughost::CheckJson("plugin", findings, records).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  Texts texts;
  std::deque<RecordPlan> records;
  std::vector<int32_t> versions;
  Read(input, texts, records, versions);
  simhost::Reset();
  Register(records, versions);
  const std::vector<plughost::Finding> findings =
      plughost::CheckRegistrations(simhost::Registrations(), simhost::AnnouncedVersions());
  CheckText(findings, simhost::Registrations().size());
  CheckJson(findings, simhost::Registrations().size());
  return 0;
}
