// The host's plug-in interface, version 9: the calling convention, opaque host
// references, the entry-point resolver, the declaration records a plug-in hands to
// the host, and the flag bits those records carry.
//
// Every record is a plain C-compatible struct. In the 32-bit deliverables each
// field is 32 bits wide, little-endian, without gaps; the static_asserts at the end
// pin every size and offset of that layout. In a native 64-bit build the same
// records with pointer-sized pointer fields are the layout our simulated host reads.
//
// Threads
// -------
// The host calls into a plug-in on its own thread, one call at a time:
// REALPluginMain once, after loading the library and before anything else, then
// the registered functions whenever project code uses a declaration; each call
// returns before the host goes on. The plug-ins start no thread and take no lock.
// Their few process-wide values are plain variables, written on that thread and
// never reset. Each deliverable has its own set; the two share nothing:
//   - the resolver copy: written once, by REALPluginMain, before anything else
//     (StoreHostResolver, host_entries.h);
//   - the entry cache, one address per wrapped entry point: each slot written by
//     its own wrapper (or HostOffersEntry), once, with the first address the
//     resolver gives for it (host_entries.h);
//   - HostVersion: written by ReadHostVersion during REALPluginMain
//     (plugin_entry.h);
//   - in Veilpix only, the two picture access latches and the remembered answer to
//     "is this Windows 2000?": each written once, by the code that declares it.
// Nothing here may be called from any other thread.
//
// Calling convention
// ------------------
// Every function that crosses the interface, in either direction, is built and
// called in the C calling convention, named KWZ_CDECL below: REALPluginMain, the
// resolver, every host entry point, and every function a record holds. On 32-bit
// x86 that is cdecl: arguments on the stack from right to left, removed by the
// caller; integers and pointers come back in EAX, doubles in ST(0). Which
// convention the host itself expects is not documented here; cdecl is what these
// plug-ins are built with (the compiler's default, which the export and the
// function types below also spell out) and what our simulated host calls with.
//
// Because the caller removes the arguments, a function may take fewer arguments
// than the host passes it and ignore the rest: the shared inert functions of the
// store binding rely on this. Under a convention where the callee removes them
// (stdcall) such a call would unbalance the stack.
//
// The functions that blur/ and store/ put in records are declared without a
// convention and so get the compiler's default; the static_assert below fails the
// build wherever that default is not KWZ_CDECL (for example under -mrtd).
//
// Records
// -------
// Every record a plug-in hands the host, every array a record points to, and every
// text a record points to is static data of the deliverable: it is complete before
// any code of the library runs, lives as long as the library, and is never freed.
// Whether the host copies a record when it is registered or reads it later is not
// documented here; static data serves either. Who writes which field, and when:
//   - the owning plug-in code gives every field its value in the static
//     initialiser;
//   - the frame, during REALPluginMain and just before it registers the record,
//     changes two kinds of field in place: ClassDefinition::instanceDataSize
//     (RegisterClassAligned) and the flags words of a class and of its methods,
//     class methods, properties and class properties (AdaptFlagsToHost). These
//     fields are marked "changed before registration" below;
//   - nothing changes a record after it has been registered.
// Records are therefore writable data, although no other field is ever written.
//
// C and C++
// ---------
// The part a C compiler reads too, between the extern "C" guards: the types of
// the interface and its records, as C declares them. What follows it is C++ alone
// (the HostFunction template, constants, the layout's static_asserts).
#pragma once

#include <stddef.h>
#include <stdint.h>

// The C calling convention, spelled out on every function type of the interface.
#if defined(_WIN32)
#define KWZ_CDECL __cdecl
#else
#define KWZ_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opaque, reference-counted host objects (pictures, graphics, instances, arrays)
// and host strings. The plug-in never looks inside them. The host hands them out
// and counts their references (REALLockObject, REALUnlockObject, REALUnlockString).
typedef struct HostObjectOpaque* HostObject;
typedef struct HostStringOpaque* HostString;

// The address of a picture description record, which the host fills in when it
// locks a picture's pixels. The record's layout belongs to the code that reads the
// pixels; the frame passes the address through and never looks inside.
typedef struct HostPictureDescriptionOpaque* HostPictureDescription;

// The host's entry-point lookup: takes an entry name (NUL-terminated, matched
// exactly, case included) and returns the entry point's address, or null when the
// host does not offer it. Handed to REALPluginMain; it stays the host's.
typedef void*(KWZ_CDECL* HostResolver)(const char* entryName);

// Address of a plug-in function as stored in a record; the host calls it with the
// arguments of the member's declaration (an instance method gets the instance
// first), in the C calling convention.
typedef void(KWZ_CDECL* PluginFunction)(void);

// A property accessor: a function address, or kHostAccessor (all bits set). Neither
// plug-in stores a function here; the arguments the host would call one with are
// not documented here.
typedef uintptr_t PropertyAccessor;

typedef struct PropertyDefinition PropertyDefinition;
typedef struct MethodDefinition MethodDefinition;
typedef struct EventDefinition EventDefinition;
typedef struct ConstantDefinition ConstantDefinition;
typedef struct ClassDefinition ClassDefinition;
typedef struct ModuleDefinition ModuleDefinition;

struct PropertyDefinition {
  uint32_t reserved0;       // zero
  const char* name;         // property name
  const char* type;         // host type name, such as "Integer"
  uint32_t flags;           // flag bits below; changed before registration
  PropertyAccessor getter;  // function, or kHostAccessor: the host reads instance data at param
  PropertyAccessor setter;  // function, or kHostAccessor: the host writes instance data at param
  int32_t param;            // accessor parameter, or byte offset in the instance data
  uint32_t reserved1[3];    // zero
};

struct MethodDefinition {
  PluginFunction function;        // called when project code calls or reads the member, or null
  PluginFunction setterFunction;  // called when project code assigns to the member, or null
  const char* declaration;        // e.g. "BlurKWZ(Radius as double) as picture"
  uint32_t flags;                 // flag bits below; changed before registration
};

struct EventDefinition {
  const char* declaration;
  uint32_t reserved;  // zero
};

struct ConstantDefinition {
  const char* declaration;  // "Name = value"
  uint32_t reserved[2];     // zero
};

struct ClassDefinition {
  int32_t version;             // 9
  const char* name;            // class name, or the host class an extension extends
  const char* superclassName;  // or null
  int32_t instanceDataSize;    // bytes the host keeps with each instance; changed before registration
  uint32_t reserved0;          // zero
  PluginFunction constructorFunction;
  PluginFunction destructorFunction;
  PropertyDefinition* properties;
  int32_t propertyCount;
  MethodDefinition* methods;  // instance methods
  int32_t methodCount;
  EventDefinition* events;
  int32_t eventCount;
  uint32_t reserved1[5];  // zero
  ConstantDefinition* constants;
  int32_t constantCount;
  uint32_t flags;  // flag bits below; changed before registration
  PropertyDefinition* classProperties;
  int32_t classPropertyCount;
  MethodDefinition* classMethods;  // called on the class itself, without an instance
  int32_t classMethodCount;
};

struct ModuleDefinition {
  int32_t version;  // 9
  const char* name;
  MethodDefinition* methods;  // called without an instance
  int32_t methodCount;
  ConstantDefinition* constants;
  int32_t constantCount;
  uint32_t reserved[6];  // zero
};

#ifdef __cplusplus
}  // extern "C"

#include <type_traits>

// A host entry point of that signature, as the frame calls it.
template <typename Result, typename... Arguments>
using HostFunction = Result(KWZ_CDECL*)(Arguments...);

// A function declared without a convention is a KWZ_CDECL function: what lets the
// plain functions of blur/ and store/ stand in records.
static_assert(std::is_same<void (*)(int32_t), void(KWZ_CDECL*)(int32_t)>::value,
              "plug-in functions must be built with the C calling convention");

// The accessor value "-1": all bits set at either pointer width.
constexpr PropertyAccessor kHostAccessor = ~PropertyAccessor{0};

// The plug-in interface version both deliverables announce and lay out their records in.
constexpr int32_t kPluginInterfaceVersion = 9;

// A record's function field takes a plug-in function of any signature through
// reinterpret_cast<PluginFunction>, written in the initialiser itself so that the
// table stays static data, complete before any code of the library runs. The host
// calls it back with the signature of the member's declaration.

// Flag bits
// ---------
// A flag word is a set of bits whose meaning is the host's. Each record stores the
// value its owner gives it, and the frame knows one relation between bits
// (AdaptFlagWord: under a host of version 2010.029 or later, kFlagAsksFor04 adds
// kFlag04 and kFlagAsksFor08 adds kFlag08; no bit is cleared). What the host does
// with any bit beyond that is not documented here, so each name says the bit and
// its comment says where it is stored.
constexpr uint32_t kFlag02 = 0x2;   // with kFlag04 on Tillbridge's Handle property (0x6)
constexpr uint32_t kFlag04 = 0x4;   // on every Tillbridge class and member
constexpr uint32_t kFlag08 = 0x8;   // stored by no record; added for kFlagAsksFor08
constexpr uint32_t kFlag80 = 0x80;  // with kFlag04 on Tillbridge's two parameterless constructors (0x84)
// Veilpix's Picture extension and its method store this bit alone; the frame adds
// kFlag04 under newer hosts (0x40004).
constexpr uint32_t kFlagAsksFor04 = 0x40000;
constexpr uint32_t kFlagAsksFor08 = 0x80000;  // stored by no record of ours

#if UINTPTR_MAX == 0xFFFFFFFFu
// The 32-bit layout the host reads, byte for byte.
static_assert(sizeof(PropertyDefinition) == 40, "PropertyDefinition is 40 bytes");
static_assert(offsetof(PropertyDefinition, reserved0) == 0, "");
static_assert(offsetof(PropertyDefinition, name) == 4, "");
static_assert(offsetof(PropertyDefinition, type) == 8, "");
static_assert(offsetof(PropertyDefinition, flags) == 12, "");
static_assert(offsetof(PropertyDefinition, getter) == 16, "");
static_assert(offsetof(PropertyDefinition, setter) == 20, "");
static_assert(offsetof(PropertyDefinition, param) == 24, "");
static_assert(offsetof(PropertyDefinition, reserved1) == 28, "");

static_assert(sizeof(MethodDefinition) == 16, "MethodDefinition is 16 bytes");
static_assert(offsetof(MethodDefinition, function) == 0, "");
static_assert(offsetof(MethodDefinition, setterFunction) == 4, "");
static_assert(offsetof(MethodDefinition, declaration) == 8, "");
static_assert(offsetof(MethodDefinition, flags) == 12, "");

static_assert(sizeof(EventDefinition) == 8, "EventDefinition is 8 bytes");
static_assert(offsetof(EventDefinition, declaration) == 0, "");
static_assert(offsetof(EventDefinition, reserved) == 4, "");

static_assert(sizeof(ConstantDefinition) == 12, "ConstantDefinition is 12 bytes");
static_assert(offsetof(ConstantDefinition, declaration) == 0, "");
static_assert(offsetof(ConstantDefinition, reserved) == 4, "");

static_assert(sizeof(ClassDefinition) == 100, "ClassDefinition is 100 bytes");
static_assert(offsetof(ClassDefinition, version) == 0, "");
static_assert(offsetof(ClassDefinition, name) == 4, "");
static_assert(offsetof(ClassDefinition, superclassName) == 8, "");
static_assert(offsetof(ClassDefinition, instanceDataSize) == 12, "");
static_assert(offsetof(ClassDefinition, reserved0) == 16, "");
static_assert(offsetof(ClassDefinition, constructorFunction) == 20, "");
static_assert(offsetof(ClassDefinition, destructorFunction) == 24, "");
static_assert(offsetof(ClassDefinition, properties) == 28, "");
static_assert(offsetof(ClassDefinition, propertyCount) == 32, "");
static_assert(offsetof(ClassDefinition, methods) == 36, "");
static_assert(offsetof(ClassDefinition, methodCount) == 40, "");
static_assert(offsetof(ClassDefinition, events) == 44, "");
static_assert(offsetof(ClassDefinition, eventCount) == 48, "");
static_assert(offsetof(ClassDefinition, reserved1) == 52, "");
static_assert(offsetof(ClassDefinition, constants) == 72, "");
static_assert(offsetof(ClassDefinition, constantCount) == 76, "");
static_assert(offsetof(ClassDefinition, flags) == 80, "");
static_assert(offsetof(ClassDefinition, classProperties) == 84, "");
static_assert(offsetof(ClassDefinition, classPropertyCount) == 88, "");
static_assert(offsetof(ClassDefinition, classMethods) == 92, "");
static_assert(offsetof(ClassDefinition, classMethodCount) == 96, "");

static_assert(sizeof(ModuleDefinition) == 48, "ModuleDefinition is 48 bytes");
static_assert(offsetof(ModuleDefinition, version) == 0, "");
static_assert(offsetof(ModuleDefinition, name) == 4, "");
static_assert(offsetof(ModuleDefinition, methods) == 8, "");
static_assert(offsetof(ModuleDefinition, methodCount) == 12, "");
static_assert(offsetof(ModuleDefinition, constants) == 16, "");
static_assert(offsetof(ModuleDefinition, constantCount) == 20, "");
static_assert(offsetof(ModuleDefinition, reserved) == 24, "");
#endif

#endif  // __cplusplus
