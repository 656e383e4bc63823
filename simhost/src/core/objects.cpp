// Host objects with reference counts, and the two reference entries.
//
// How the simulated host sees a use after release: a handle is the address of
// the object's record, and a released object (its count down to 0) keeps its
// record, with a count of 0, until Reset(). Nothing else is ever given that
// address in between, so a handle kept past the release still finds its record
// and is told apart from a live object and from something that was never an
// object: every entry asks IsAlive (or its part's own lookup, pictures.cpp's
// LivePicture) and reports the misuse with the rule book's line
// (simhost/picture_host_rules.h) instead of touching anything. A released
// picture's pixels go at once (its record stays), so that natively a plug-in
// that reads them through a description kept past the release is caught by the
// sanitizers.
#include <map>
#include <memory>

#include "core/host_parts.h"
#include "simhost/host.h"
#include "simhost/picture_host_rules.h"

namespace simhost {
namespace {

struct ObjectRecord {
  ObjectKind kind;
  std::string className;
  std::string bytes;  // host strings only
  uint32_t encoding = 0;
  int references = 1;
  std::function<void()> onRelease;
};

struct ObjectTable {
  std::map<const void*, std::unique_ptr<ObjectRecord>> records;
  std::vector<const void*> order;  // creation order, for stable reports
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

ObjectRecord* Find(const void* handle) {
  auto found = Table().records.find(handle);
  return found == Table().records.end() ? nullptr : found->second.get();
}

const char* KindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Picture:
      return "picture";
    case ObjectKind::Graphics:
      return "graphics";
    case ObjectKind::Instance:
      return "instance";
    case ObjectKind::String:
      return "string";
    case ObjectKind::Array:
      return "array";
  }
  return "object";
}

const void* NewHandle(std::unique_ptr<ObjectRecord> record) {
  const void* handle = record.get();
  Table().records[handle] = std::move(record);
  Table().order.push_back(handle);
  return handle;
}

void LockObjectEntry(HostObject object) {
  RecordCall("REALLockObject", {object});
  Retain(object);
}

void UnlockObjectEntry(HostObject object) {
  RecordCall("REALUnlockObject", {object});
  Release(object);
}

}  // namespace

// How the ledger names an object: its kind and class.
std::string DescribeObject(const void* handle) {
  const ObjectRecord* record = Find(handle);
  if (record == nullptr) return "unknown object";
  std::string text = KindName(record->kind);
  if (!record->className.empty()) text += " " + record->className;
  return text;
}

void DefineObjectEntries() {
  DefineEntry("REALLockObject", &LockObjectEntry);
  DefineEntry("REALUnlockObject", &UnlockObjectEntry);
}

void ResetObjects() {
  ObjectTable& table = Table();
  table.records.clear();
  table.order.clear();
}

HostObject CreateObject(ObjectKind kind, const std::string& className, std::function<void()> onRelease) {
  auto record = std::make_unique<ObjectRecord>();
  record->kind = kind;
  record->className = className;
  record->onRelease = std::move(onRelease);
  return static_cast<HostObject>(const_cast<void*>(NewHandle(std::move(record))));
}

HostString CreateString(const std::string& bytes) {
  auto record = std::make_unique<ObjectRecord>();
  record->kind = ObjectKind::String;
  record->bytes = bytes;
  return static_cast<HostString>(const_cast<void*>(NewHandle(std::move(record))));
}

bool IsAlive(const void* handle) {
  const ObjectRecord* record = Find(handle);
  return record != nullptr && record->references > 0;
}

int References(const void* handle) {
  const ObjectRecord* record = Find(handle);
  return record == nullptr ? 0 : record->references;
}

ObjectKind KindOf(const void* handle) {
  const ObjectRecord* record = Find(handle);
  return record == nullptr ? ObjectKind::Instance : record->kind;
}

const std::string& ClassNameOf(const void* handle) {
  static const std::string none;
  const ObjectRecord* record = Find(handle);
  return record == nullptr ? none : record->className;
}

const std::string& StringBytes(const void* handle) {
  static const std::string none;
  const ObjectRecord* record = Find(handle);
  return record == nullptr ? none : record->bytes;
}

uint32_t StringEncoding(const void* handle) {
  const ObjectRecord* record = Find(handle);
  return record == nullptr ? 0 : record->encoding;
}

void SetStringEncodingOf(const void* handle, uint32_t encoding) {
  if (ObjectRecord* record = Find(handle)) record->encoding = encoding;
}

void Retain(const void* handle) {
  ObjectRecord* record = Find(handle);
  if (record == nullptr) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::ReferenceAddedToNoLiveObject, DescribeObject(handle)));
  } else if (record->references <= 0) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::ReferenceAddedToNoLiveObject, "released " + DescribeObject(handle)));
  } else {
    ++record->references;
  }
}

void Release(const void* handle) {
  ObjectRecord* record = Find(handle);
  if (record == nullptr) {
    LedgerProblem(PictureMisuseLine(PictureMisuse::ReferenceDroppedFromNoLiveObject, DescribeObject(handle)));
  } else if (record->references <= 0) {
    LedgerProblem(
        PictureMisuseLine(PictureMisuse::ReferenceDroppedFromNoLiveObject, "released " + DescribeObject(handle)));
  } else if (--record->references == 0 && record->onRelease) {
    auto onRelease = std::move(record->onRelease);
    record->onRelease = nullptr;
    onRelease();
  }
}

std::vector<const void*> LiveObjects() {
  std::vector<const void*> live;
  for (const void* handle : Table().order) {
    if (IsAlive(handle)) live.push_back(handle);
  }
  return live;
}

}  // namespace simhost
