// call: load any plug-in, find the member the command line names, read the
// arguments by its declared types, and call it as the host would: on a new
// instance for an instance member (its class's constructors before, destructors
// after), on a picture made from an image file for a method of the Picture class.
// Everything is checked before anything is called.
#include <chrono>
#include <iostream>

#include "call/call_report.h"
#include "call/call_timing.h"
#include "call/call_values.h"
#include "common/commands.h"
#include "common/errors.h"
#include "images/image_io.h"
#include "common/json_writer.h"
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
  const MemberTarget* target = nullptr;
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

// The parameters the command line fills, and their texts, for target.
std::vector<std::pair<std::string, DeclaredType>> ParametersOf(const MemberTarget& target, bool assigning) {
  std::vector<std::pair<std::string, DeclaredType>> parameters;
  const std::optional<simhost::TypeSyntax>& result = target.syntax.result;
  if (target.kind == MemberKind::Assignment || (target.kind == MemberKind::HostProperty && assigning)) {
    if (!result) FailUsage(MemberText(target) + " has no type, so nothing can be assigned to it");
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
  plan.target = &target;
  const bool assigning = request.assigned.has_value();
  if (target.kind == MemberKind::AccessorProperty) {
    FailUsage(MemberText(target) +
              " is read and assigned through the plug-in's accessor functions, which plughost "
              "does not call; it calls methods and properties the host stores");
  }
  if (target.kind == MemberKind::HostProperty && !simhost::SameName(target.syntax.result->name, "integer")) {
    FailUsage(MemberText(target) + " is stored by the host as " + target.syntax.result->name +
              "; plughost reads and assigns Integer properties only");
  }
  if (assigning) {
    if (!args.empty()) FailUsage("an assignment " + request.text + " takes no further arguments");
    args.push_back(*request.assigned);
  }
  if (target.kind == MemberKind::ExtensionMethod) {
    if (!simhost::SameName(target.owner, kPictureClass)) {
      FailUsage(MemberText(target) + " needs an instance of " + target.owner +
                ", a class the plug-in did not register and plughost cannot make (it makes pictures only)");
    }
    if (args.empty()) FailUsage(MemberText(target) + " needs its receiver first: an image file");
    plan.receiver = ReadArgument(args.front(), TypeOf({kPictureClass, false}, false), "the receiver");
    if (plan.receiver->form != ArgumentValue::Form::Image) {
      FailUsage("the receiver of " + MemberText(target) + " is an image file, not Nil");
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
    FailUsage(MemberText(target) + " takes " + Plural(parameters.size(), "argument") +
              (plan.receiver ? " after the receiver" : "") + ", given " + std::to_string(values.size()));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string what = "argument " + std::to_string(i + 1) + " (" + parameters[i].first + ")";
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
    declarations += (declarations.empty() ? " '" : "; '") + MemberText(target) + "'";
    try {
      fitting.push_back(Plan(target, request, args));
    } catch (const ToolError& error) {
      // This overload does not take these arguments: another may.
      declarations += std::string(": ") + error.what();
    }
  }
  if (fitting.size() == 1) return fitting.front();
  FailUsage(request.text + " has " + Plural(targets.size(), "declaration") + " and " +
            (fitting.empty() ? std::string("none") : std::to_string(fitting.size())) +
            " of them take these arguments; name one by its declaration:" + declarations);
}

std::optional<MemberResult> Invoke(const PlannedCall& plan, HostObject self, const std::vector<MemberValue>& values) {
  const MemberTarget& target = *plan.target;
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

// Where a picture result goes: --output, or beside the receiver's file.
std::string PictureOutputPath(const ParsedCommand& command, const PlannedCall& plan) {
  if (auto output = command.Value("--output")) return *output;
  std::string stem = plan.receiver ? plan.receiver->text : plan.target->syntax.name;
  const size_t slash = stem.find_last_of("/\\");
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  return stem + "-" + plan.target->syntax.name + ".png";
}

void WritePicture(HostObject picture, const std::string& path) {
  Image image;
  image.width = simhost::PictureWidthOf(picture);
  image.height = simhost::PictureHeightOf(picture);
  image.pixels = simhost::PicturePixels(picture);
  for (uint32_t& pixel : image.pixels) pixel &= 0x00FFFFFF;
  WritePng(path, image);
}

}  // namespace

int RunCall(const ParsedCommand& command) {
  const std::string& pluginPath = command.positionals[0];
  const int repeat = RepeatCount(command);
  const bool traced = command.HasFlag("--trace");

  simhost::Reset();
  CallReport report;
  report.plugin = pluginPath;
  report.traced = traced;
  {
    StartedPlugin plugin(pluginPath);
    const MemberRequest request = ParseMemberRequest(command.positionals[1]);
    const std::vector<MemberTarget> targets = FindMembers(request);
    const std::vector<std::string> args(command.positionals.begin() + 2, command.positionals.end());
    const PlannedCall plan = Choose(targets, request, args);
    const MemberTarget& target = *plan.target;
    report.member = MemberText(target);
    report.kind = KindText(target);

    ObjectLabels labels;
    Held held;
    HostObject self = nullptr;
    if (plan.receiver) {
      std::vector<const void*> made;
      self = static_cast<HostObject>(const_cast<void*>(std::get<const void*>(MakeArgument(*plan.receiver, made))));
      held.references.insert(held.references.end(), made.begin(), made.end());
      report.instance = "the receiver, " + labels.Label(self) + " from " + plan.receiver->text + " (" +
                        std::to_string(simhost::PictureWidthOf(self)) + " x " +
                        std::to_string(simhost::PictureHeightOf(self)) + " pixels)";
    }
    if (NeedsInstance(target.kind)) {
      self = simhost::NewInstance(target.owner);
      held.references.push_back(self);
      report.instance = "a new " + target.owner + ", " + labels.Label(self) +
                        " (its constructors ran before the call; its destructors run when it is released after)";
    }
    std::vector<MemberValue> values;
    for (size_t i = 0; i < plan.arguments.size(); ++i) {
      std::vector<const void*> made;
      values.push_back(MakeArgument(plan.arguments[i], made));
      held.references.insert(held.references.end(), made.begin(), made.end());
      std::string text = ArgumentText(plan.arguments[i]);
      if (!made.empty()) text += ", " + labels.Label(made.front());
      report.arguments.push_back({plan.parameters[i], text});
    }

    const std::optional<DeclaredType> resultType =
        target.syntax.result && target.kind != MemberKind::Assignment
            ? std::optional<DeclaredType>(TypeOf(*target.syntax.result, target.syntax.result->array))
            : std::nullopt;
    for (int i = 0; i < repeat; ++i) {
      const size_t callsBefore = simhost::Calls().size();
      const size_t raisedBefore = simhost::RaisedExceptions().size();
      const auto start = std::chrono::steady_clock::now();
      const std::optional<MemberResult> result = Invoke(plan, self, values);
      const auto end = std::chrono::steady_clock::now();
      report.milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      if (!result) {
        std::string why;
        for (const std::string& problem : simhost::LedgerReport()) why += "; " + problem;
        Fail("the host could not call " + report.member + why);
      }
      const void* object = nullptr;
      if (auto reference = std::get_if<const void*>(&*result)) object = *reference;
      // The host owns the result's one reference: the first call's is dropped once
      // it is told, the others' at once (the report tells the first call only).
      const bool owned = object != nullptr && simhost::IsAlive(object);
      if (owned && i > 0) simhost::Release(object);
      if (i > 0) continue;
      if (owned) held.references.push_back(object);
      const auto& calls = simhost::Calls();
      for (size_t c = callsBefore; c < calls.size(); ++c) report.trace.push_back(DescribeCall(calls[c], labels));
      const auto raised = simhost::RaisedExceptions();
      for (size_t e = raisedBefore; e < raised.size(); ++e) {
        report.exceptions.push_back({raised[e].className, raised[e].message});
      }
      report.result = DescribeResult(*result, resultType, labels);
      if (target.kind == MemberKind::Assignment) report.result.text = "none (an assignment)";
      if (target.kind == MemberKind::HostProperty && !values.empty()) {
        report.result.text += " (read back after the assignment)";
      }
      if (report.result.kind == "picture") {
        const std::string path = PictureOutputPath(command, plan);
        WritePicture(static_cast<HostObject>(const_cast<void*>(object)), path);
        report.result.text += object == self ? ", the receiver itself" : "";
        report.result.text += ", written to " + path;
        report.result.json.insert(report.result.json.size() - 1, ", \"written\": " + JsonString(path));
      }
    }
  }
  simhost::HandleRaisedExceptions();
  report.problems = simhost::LedgerReport();
  std::cout << (command.HasFlag("--json") ? CallJson(report) : CallText(report));
  return std::cout.flush() ? kExitSuccess : kExitFailure;
}

}  // namespace plughost
