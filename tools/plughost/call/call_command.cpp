// call: load any plug-in, find the member the command line names, read the
// arguments by its declared types, and call it as the host would: on a new
// instance for an instance member (its class's constructors before, destructors
// after), on a picture made from an image file for a method of the Picture class.
// Everything is checked before anything is called.
#include <chrono>
#include <iostream>

#include "blur/blur_result.h"
#include "call/call_report.h"
#include "call/call_timing.h"
#include "call/call_values.h"
#include "common/commands.h"
#include "common/errors.h"
#include "images/image_io.h"
#include "common/text_escape.h"
#include "call/member_lookup.h"
#include "common/plugin_session.h"
#include "simhost/extension_calls.h"
#include "simhost/host.h"
#include "simhost/exceptions.h"
#include "simhost/instances.h"
#include "simhost/members.h"
#include "simhost/pictures.h"

namespace plughost {
namespace {

using simhost::MemberResult;
using simhost::MemberValue;

// The host's own class whose objects plughost makes from files.
const char kPictureClass[] = "Picture";

// A call read from the command line, nothing made yet.
struct PlannedCall {
  MemberTarget target;
  std::optional<ArgumentValue> receiver;  // an extension method's object
  std::vector<std::string> parameters;    // "product as SKProductKWZ"
  std::vector<ArgumentValue> arguments;
};

std::string ParameterText(const simhost::ParameterSyntax& parameter) {
  return parameter.name + (parameter.array ? "()" : "") + " as " + parameter.type.name +
         (parameter.type.array ? "()" : "");
}

std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string MemberText(const MemberTarget& target) { return target.owner + "." + target.declaration; }

// The member as a message shows it.
std::string ShownMember(const MemberTarget& target) { return ShownText(MemberText(target)); }

// The parameters the command line fills, and their texts, for target.
std::vector<std::pair<std::string, DeclaredType>> ParametersOf(const MemberTarget& target, bool assigning) {
  std::vector<std::pair<std::string, DeclaredType>> parameters;
  const std::optional<simhost::TypeSyntax>& result = target.syntax.result;
  if (target.kind == MemberKind::Assignment || (target.kind == MemberKind::HostProperty && assigning)) {
    if (!result) FailUsage(ShownMember(target) + " has no type, so nothing can be assigned to it");
    parameters.push_back({"value as " + result->name, TypeOf(*result, result->array)});
    return parameters;
  }
  for (const simhost::ParameterSyntax& parameter : target.syntax.parameters) {
    parameters.push_back({ParameterText(parameter), TypeOf(parameter.type, parameter.IsArray())});
  }
  return parameters;
}

// Reads args for target; fails (usage) when they do not fit.
PlannedCall Plan(const MemberTarget& target, const MemberRequest& request, std::vector<std::string> args) {
  PlannedCall plan;
  plan.target = target;
  const bool assigning = request.assigned.has_value();
  if (target.kind == MemberKind::AccessorProperty) {
    FailUsage(ShownMember(target) +
              " is read and assigned through the plug-in's accessor functions, which plughost "
              "does not call; it calls methods and properties the host stores");
  }
  if (target.kind == MemberKind::HostProperty && !simhost::SameName(target.syntax.result->name, "integer")) {
    FailUsage(ShownMember(target) + " is stored by the host as " + ShownText(target.syntax.result->name) +
              "; plughost reads and assigns Integer properties only");
  }
  if (assigning) {
    if (!args.empty()) FailUsage("an assignment " + ShownText(request.text) + " takes no further arguments");
    args.push_back(*request.assigned);
  }
  if (target.kind == MemberKind::ExtensionMethod) {
    if (!simhost::SameName(target.owner, kPictureClass)) {
      FailUsage(ShownMember(target) + " needs an instance of " + ShownText(target.owner) +
                ", a class the plug-in did not register and plughost cannot make (it makes pictures only)");
    }
    if (args.empty()) FailUsage(ShownMember(target) + " needs its receiver first: an image file");
    plan.receiver = ReadArgument(args.front(), TypeOf({kPictureClass, false}, false), "the receiver");
    if (plan.receiver->form != ArgumentValue::Form::Image) {
      FailUsage("the receiver of " + ShownMember(target) + " is an image file, not Nil");
    }
    args.erase(args.begin());
  }
  const auto parameters = ParametersOf(target, assigning);
  // "new ClassName" may come as one argument or, unquoted, as two.
  std::vector<std::string> values;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool objectParameter =
        values.size() < parameters.size() && parameters[values.size()].second.type == ValueType::Object;
    if (objectParameter && simhost::SameName(args[i], "new") && i + 1 < args.size()) {
      values.push_back(args[i] + " " + args[i + 1]);
      ++i;
      continue;
    }
    values.push_back(args[i]);
  }
  if (values.size() != parameters.size()) {
    FailUsage(ShownMember(target) + " takes " + Plural(parameters.size(), "argument") +
              (plan.receiver ? " after the receiver" : "") + ", given " + std::to_string(values.size()));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string what = "argument " + std::to_string(i + 1) + " (" + ShownText(parameters[i].first) + ")";
    plan.parameters.push_back(parameters[i].first);
    plan.arguments.push_back(ReadArgument(values[i], parameters[i].second, what));
  }
  return plan;
}

// The one member that request and args name; fails (usage) for none or several.
PlannedCall Choose(const std::vector<MemberTarget>& targets, const MemberRequest& request,
                   const std::vector<std::string>& args) {
  if (targets.empty()) FailUsage(UnknownMemberMessage(request));
  if (targets.size() == 1) return Plan(targets.front(), request, args);
  std::vector<PlannedCall> fitting;
  std::string declarations;
  for (const MemberTarget& target : targets) {
    declarations += (declarations.empty() ? " '" : "; '") + ShownMember(target) + "'";
    try {
      fitting.push_back(Plan(target, request, args));
    } catch (const ToolError& error) {
      // This overload does not take these arguments: another may.
      declarations += std::string(": ") + error.what();
    }
  }
  if (fitting.size() == 1) return fitting.front();
  FailUsage(ShownText(request.text) + " has " + Plural(targets.size(), "declaration") + " and " +
            (fitting.empty() ? std::string("none") : std::to_string(fitting.size())) +
            " of them take these arguments; name one by its declaration:" + declarations);
}

std::optional<MemberResult> Invoke(const PlannedCall& plan, HostObject self, const std::vector<MemberValue>& values) {
  const MemberTarget& target = plan.target;
  switch (target.kind) {
    case MemberKind::ModuleMethod:
    case MemberKind::SharedMethod:
      return simhost::CallClassMethod(target.owner, target.declaration, values);
    case MemberKind::InstanceMethod:
      return simhost::CallMethod(self, target.declaration, values);
    case MemberKind::Assignment:
      if (!simhost::AssignMember(self, target.declaration, values.front())) return std::nullopt;
      return MemberResult{std::monostate{}};
    case MemberKind::HostProperty: {
      if (!values.empty() && !simhost::AssignIntegerProperty(self, target.syntax.name, std::get<int32_t>(values[0]))) {
        return std::nullopt;
      }
      const std::optional<int32_t> value = simhost::ReadIntegerProperty(self, target.syntax.name);
      if (!value) return std::nullopt;
      return MemberResult{*value};
    }
    case MemberKind::ExtensionMethod:
      return simhost::CallExtensionMethod(self, target.owner, target.declaration, values);
    case MemberKind::AccessorProperty:
      break;
  }
  return std::nullopt;
}

std::string KindText(const MemberTarget& target) {
  if (target.kind == MemberKind::HostProperty) {
    return "property of class " + target.declaringClass + " stored by the host at instance offset " +
           std::to_string(target.property->param);
  }
  std::string text = KindName(target.kind);
  if (target.kind == MemberKind::ModuleMethod) return text + " of module " + target.owner;
  if (target.kind == MemberKind::ExtensionMethod) return text + " that the plug-in adds to " + target.owner;
  text += " of class " + target.declaringClass;
  if (target.declaringClass != target.owner) text += ", inherited by " + target.owner;
  return text;
}

bool NeedsInstance(MemberKind kind) {
  return kind == MemberKind::InstanceMethod || kind == MemberKind::Assignment || kind == MemberKind::HostProperty;
}

// Host objects the tool holds a reference to, dropped whatever happens (an
// instance's destructor runs then).
struct Held {
  std::vector<const void*> references;
  ~Held() {
    for (auto it = references.rbegin(); it != references.rend(); ++it) {
      if (simhost::IsAlive(*it)) simhost::Release(*it);
    }
  }
};

// What the call is made with: the objects made for it, held until the report is
// done, and the names the report gives them.
struct CallSetting {
  ObjectLabels labels;
  Held held;
  HostObject self = nullptr;  // the receiver or the new instance; null for none
  std::vector<MemberValue> values;
};

// The member and arguments the command line names, read against what the started
// plug-in registered; fails (usage) before anything is made or called.
PlannedCall PlanCall(const ParsedCommand& command) {
  const MemberRequest request = ParseMemberRequest(command.positionals[1]);
  const std::vector<std::string> args(command.positionals.begin() + 2, command.positionals.end());
  PlannedCall plan = Choose(FindMembers(request), request, args);
  const auto& result = plan.target.syntax.result;
  const bool returnsPicture = plan.target.kind != MemberKind::Assignment && result && !result->array &&
                              simhost::SameName(result->name, kPictureClass);
  if (command.Value("--output") && !returnsPicture) {
    FailUsage("--output writes a picture result, and " + ShownMember(plan.target) + " does not return a picture");
  }
  return plan;
}

// The receiver of an extension method, from its image file, or a new instance for
// an instance member.
void MakeReceiver(const PlannedCall& plan, CallSetting& setting, CallReport& report) {
  const MemberTarget& target = plan.target;
  if (plan.receiver) {
    std::vector<const void*> made;
    setting.self =
        static_cast<HostObject>(const_cast<void*>(std::get<const void*>(MakeArgument(*plan.receiver, made))));
    setting.held.references.insert(setting.held.references.end(), made.begin(), made.end());
    report.instance = {"the receiver, " + setting.labels.Label(setting.self) + " (" +
                           std::to_string(simhost::PictureWidthOf(setting.self)) + " x " +
                           std::to_string(simhost::PictureHeightOf(setting.self)) + " pixels)",
                       plan.receiver->text};
  }
  if (NeedsInstance(target.kind)) {
    setting.self = simhost::NewInstance(target.owner);
    setting.held.references.push_back(setting.self);
    report.instance = {"a new " + target.owner + ", " + setting.labels.Label(setting.self) +
                           " (its constructors ran before the call; its destructors run when it is released after)",
                       ""};
  }
}

void MakeArguments(const PlannedCall& plan, CallSetting& setting, CallReport& report) {
  for (size_t i = 0; i < plan.arguments.size(); ++i) {
    const ArgumentValue& argument = plan.arguments[i];
    std::vector<const void*> made;
    setting.values.push_back(MakeArgument(argument, made));
    setting.held.references.insert(setting.held.references.end(), made.begin(), made.end());
    MadeValue value{ArgumentText(argument), ""};
    if (!made.empty()) value.text += ", " + setting.labels.Label(made.front());
    if (argument.form == ArgumentValue::Form::Image) value.file = argument.text;
    report.arguments.push_back({plan.parameters[i], value});
  }
}

// What the first call did, into the report: the host calls it made, the exceptions
// it raised and its result.
void DescribeFirstCall(const PlannedCall& plan, const simhost::MemberResult& result, size_t callsBefore,
                       size_t raisedBefore, CallSetting& setting, CallReport& report) {
  const MemberTarget& target = plan.target;
  const auto& calls = simhost::Calls();
  for (size_t c = callsBefore; c < calls.size(); ++c) report.trace.push_back(DescribeCall(calls[c], setting.labels));
  const auto raised = simhost::RaisedExceptions();
  for (size_t e = raisedBefore; e < raised.size(); ++e) {
    report.exceptions.push_back({raised[e].className, raised[e].message});
  }
  const std::optional<DeclaredType> resultType =
      target.syntax.result && target.kind != MemberKind::Assignment
          ? std::optional<DeclaredType>(TypeOf(*target.syntax.result, target.syntax.result->array))
          : std::nullopt;
  report.result = DescribeResult(result, resultType, setting.labels);
  if (target.kind == MemberKind::Assignment) report.result.text = "none (an assignment)";
  if (target.kind == MemberKind::HostProperty && !setting.values.empty()) {
    report.result.text += " (read back after the assignment)";
  }
}

// Calls the member repeat times on the same receiver, timing each call alone; the
// first call is described, the others' results dropped at once. Returns the first
// call's result object (a picture, an instance), held by setting, or null.
const void* CallRepeatedly(const PlannedCall& plan, int repeat, CallSetting& setting, CallReport& report) {
  const void* firstObject = nullptr;
  for (int i = 0; i < repeat; ++i) {
    const size_t callsBefore = simhost::Calls().size();
    const size_t raisedBefore = simhost::RaisedExceptions().size();
    const auto start = std::chrono::steady_clock::now();
    const std::optional<MemberResult> result = Invoke(plan, setting.self, setting.values);
    const auto end = std::chrono::steady_clock::now();
    report.milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    if (!result) {
      std::string why;
      for (const std::string& problem : simhost::LedgerReport()) why += "; " + problem;
      Fail("the host could not call " + ShownText(report.member + why));
    }
    const void* object = nullptr;
    if (auto reference = std::get_if<const void*>(&*result)) object = *reference;
    // The host owns the result's one reference: the first call's is dropped once
    // it is told, the others' at once (the report tells the first call only).
    const bool owned = object != nullptr && simhost::IsAlive(object);
    if (owned && i > 0) simhost::Release(object);
    if (i > 0) continue;
    if (owned) setting.held.references.push_back(object);
    firstObject = object;
    DescribeFirstCall(plan, *result, callsBefore, raisedBefore, setting, report);
  }
  return firstObject;
}

// A picture result: written only where --output asks.
void WritePictureResult(const ParsedCommand& command, const PlannedCall& plan, const void* object,
                        const CallSetting& setting, CallReport& report) {
  if (report.result.kind != "picture") return;
  HostObject picture = static_cast<HostObject>(const_cast<void*>(object));
  report.picture = PictureOutput{picture == setting.self, ""};
  const auto output = command.Value("--output");
  if (!output) return;
  // BlurKWZ's result is judged as blur judges it before it is written: a picture
  // the method could not blur is not passed off as its result.
  if (plan.receiver && simhost::SameName(plan.target.owner, kPictureClass) && plan.target.declaration == kBlurDeclaration &&
      setting.values.size() == 1) {
    if (const double* radius = std::get_if<double>(&setting.values[0])) {
      if (const BlurMethod blur = RegisteredBlurMethod()) {
        if (const std::optional<std::string> problem =
                BlurResultProblem(setting.self, picture, *radius, plan.receiver->text, blur)) {
          Fail(*problem + "; nothing was written");
        }
      }
    }
  }
  Image image;
  image.width = simhost::PictureWidthOf(picture);
  image.height = simhost::PictureHeightOf(picture);
  image.pixels = simhost::PicturePixels(picture);
  for (uint32_t& pixel : image.pixels) pixel &= 0x00FFFFFF;
  WritePng(*output, image);
  report.picture->written = *output;
}

}  // namespace

int RunCall(const ParsedCommand& command) {
  const int repeat = RepeatCount(command);
  simhost::Reset();
  CallReport report;
  report.plugin = command.positionals[0];
  report.traced = command.HasFlag("--trace");
  {
    StartedPlugin plugin(report.plugin);
    const PlannedCall plan = PlanCall(command);
    report.member = MemberText(plan.target);
    report.kind = KindText(plan.target);
    CallSetting setting;
    MakeReceiver(plan, setting, report);
    MakeArguments(plan, setting, report);
    const void* result = CallRepeatedly(plan, repeat, setting, report);
    WritePictureResult(command, plan, result, setting, report);
  }
  simhost::HandleRaisedExceptions();
  report.problems = simhost::LedgerReport();
  std::cout << (command.HasFlag("--json") ? CallJson(report) : CallText(report));
  if (!std::cout.flush()) return kExitFailure;
  if (auto output = command.Value("--output"); output && !(report.picture && !report.picture->written.empty())) {
    Fail("the call returned no picture: nothing was written to " + ShownPath(*output));
  }
  return kExitSuccess;
}

}  // namespace plughost
