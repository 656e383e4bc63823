// Rendering call's report.
#include "call/call_report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "call/call_timing.h"
#include "inspect/inspect_report.h"
#include "common/json_writer.h"
#include "simhost/exceptions.h"
#include "simhost/instances.h"
#include "simhost/pictures.h"

namespace plughost {
namespace {

// A handle the host made, alive or released: the host knows its kind, and an
// instance by its class name (a handle it never made reads as a nameless instance).
bool MadeByHost(const void* handle) {
  return simhost::KindOf(handle) != simhost::ObjectKind::Instance || !simhost::ClassNameOf(handle).empty();
}

std::string Quoted(const std::string& bytes) {
  std::string text = "\"";
  for (const char c : bytes) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

const char* KindWord(simhost::ObjectKind kind) {
  switch (kind) {
    case simhost::ObjectKind::Picture:
      return "picture";
    case simhost::ObjectKind::Graphics:
      return "graphics";
    case simhost::ObjectKind::String:
      return "string";
    case simhost::ObjectKind::Array:
      return "array";
    case simhost::ObjectKind::Instance:
      return "instance";
  }
  return "object";
}

std::string Address(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", address);
  return std::string("address ") + text;
}

void Line(std::ostream& out, const char* key, const std::string& value) {
  std::string left = key;
  if (left.size() < 11) left.resize(11, ' ');
  out << left << value << "\n";
}

std::string JsonList(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? ", " : "") + JsonString(texts[i]);
  return out + "]";
}

std::string JsonNumber(double value) { return std::isfinite(value) ? Number(value) : JsonString(Number(value)); }

}  // namespace

std::string ObjectLabels::Label(const void* handle) {
  if (handle == nullptr) return "Nil";
  if (!MadeByHost(handle)) return Address(handle);
  auto found = numbers_.find(handle);
  const int number =
      found != numbers_.end() ? found->second : (numbers_[handle] = static_cast<int>(numbers_.size()) + 1);
  const simhost::ObjectKind kind = simhost::KindOf(handle);
  const std::string name = kind == simhost::ObjectKind::Instance ? simhost::ClassNameOf(handle) : KindWord(kind);
  std::string label = name + "#" + std::to_string(number);
  if (kind == simhost::ObjectKind::String) label += " " + Quoted(simhost::StringBytes(handle));
  return label;
}

ResultDescription DescribeResult(const simhost::MemberResult& result, const std::optional<DeclaredType>& resultType,
                                 ObjectLabels& labels) {
  if (std::holds_alternative<std::monostate>(result)) return {"none", "none (the member returns nothing)", "null"};
  if (auto integer = std::get_if<int32_t>(&result)) {
    return {"integer", std::to_string(*integer), std::to_string(*integer)};
  }
  if (auto real = std::get_if<double>(&result)) return {"double", DoubleText(*real), JsonNumber(*real)};
  if (auto boolean = std::get_if<bool>(&result)) {
    return {"boolean", *boolean ? "True" : "False", *boolean ? "true" : "false"};
  }
  const void* reference = std::get<const void*>(result);
  const bool declaredString = resultType && resultType->type == ValueType::String;
  if (reference == nullptr && declaredString) return {"string", "\"\" (the empty string)", "\"\""};
  if (reference == nullptr) return {"nil", "Nil", "null"};
  if (!MadeByHost(reference)) {
    return {"object", "an address the host never handed out: " + Address(reference), "null"};
  }
  const std::string label = labels.Label(reference);
  switch (simhost::KindOf(reference)) {
    case simhost::ObjectKind::String: {
      const std::string& bytes = simhost::StringBytes(reference);
      return {"string", Quoted(bytes), JsonString(bytes)};
    }
    case simhost::ObjectKind::Array: {
      const auto shape = simhost::ArrayShapeOf(reference);
      const int32_t upperBound = shape ? shape->upperBound : -1;
      const std::string elementType = shape ? std::to_string(shape->elementType) : "unknown";
      return {"array",
              std::string(upperBound < 0 ? "an empty array" : "an array") + " (UBound " + std::to_string(upperBound) +
                  ", element type code " + elementType + "), " + label,
              "{\"ubound\": " + std::to_string(upperBound) + ", \"elementType\": " + elementType + "}"};
    }
    case simhost::ObjectKind::Picture: {
      HostObject picture = static_cast<HostObject>(const_cast<void*>(reference));
      const std::string width = std::to_string(simhost::PictureWidthOf(picture));
      const std::string height = std::to_string(simhost::PictureHeightOf(picture));
      return {"picture", "a picture of " + width + " x " + height + " pixels, " + label,
              "{\"width\": " + width + ", \"height\": " + height + "}"};
    }
    case simhost::ObjectKind::Graphics:
    case simhost::ObjectKind::Instance:
      return {"object", "an instance of " + simhost::ClassNameOf(reference) + ", " + label,
              "{\"class\": " + JsonString(simhost::ClassNameOf(reference)) + "}"};
  }
  return {"object", label, "null"};
}

TracedCall DescribeCall(const simhost::HostCall& call, ObjectLabels& labels) {
  TracedCall traced{call.entry, {}};
  for (const simhost::CallArg& arg : call.args) {
    if (auto integer = std::get_if<int64_t>(&arg)) traced.arguments.push_back(std::to_string(*integer));
    if (auto address = std::get_if<const void*>(&arg)) traced.arguments.push_back(labels.Label(*address));
    if (auto text = std::get_if<std::string>(&arg)) traced.arguments.push_back(Quoted(*text));
    if (auto real = std::get_if<double>(&arg)) traced.arguments.push_back(DoubleText(*real));
  }
  return traced;
}

std::string CallText(const CallReport& report) {
  std::ostringstream out;
  Line(out, "call", report.member);
  Line(out, "kind", report.kind);
  if (!report.instance.empty()) Line(out, "instance", report.instance);
  for (const auto& [parameter, value] : report.arguments) Line(out, "argument", parameter + " = " + value);
  if (report.traced) {
    if (report.trace.empty()) Line(out, "host call", "none");
    for (const TracedCall& call : report.trace) {
      std::string text = call.entry + "(";
      for (size_t i = 0; i < call.arguments.size(); ++i) text += (i > 0 ? ", " : "") + call.arguments[i];
      Line(out, "host call", text + ")");
    }
  }
  for (const RaisedText& raised : report.exceptions) {
    Line(out, "exception", raised.className + ": " + (raised.message ? Quoted(*raised.message) : "(no message set)"));
  }
  Line(out, "result", report.result.text);
  out << TimeLines(report.milliseconds,
                   "time       " + Milliseconds(report.milliseconds.front()) + " (the member's call alone)\n");
  for (const std::string& problem : report.problems) Line(out, "problem", "the host noticed: " + problem);
  return out.str();
}

std::string CallJson(const CallReport& report) {
  std::ostringstream out;
  out << "{\n  \"plugin\": " << JsonString(report.plugin) << ",\n  \"member\": " << JsonString(report.member)
      << ",\n  \"kind\": " << JsonString(report.kind)
      << ",\n  \"instance\": " << (report.instance.empty() ? "null" : JsonString(report.instance))
      << ",\n  \"arguments\": [";
  for (size_t i = 0; i < report.arguments.size(); ++i) {
    out << (i > 0 ? ", " : "") << "{\"parameter\": " << JsonString(report.arguments[i].first)
        << ", \"value\": " << JsonString(report.arguments[i].second) << "}";
  }
  out << "],\n  \"exceptions\": [";
  for (size_t i = 0; i < report.exceptions.size(); ++i) {
    const RaisedText& raised = report.exceptions[i];
    out << (i > 0 ? ", " : "") << "{\"class\": " << JsonString(raised.className)
        << ", \"message\": " << (raised.message ? JsonString(*raised.message) : "null") << "}";
  }
  out << "],\n  \"result\": {\"kind\": " << JsonString(report.result.kind)
      << ", \"text\": " << JsonString(report.result.text) << ", \"value\": " << report.result.json << "},\n";
  if (report.traced) {
    out << "  \"trace\": [";
    for (size_t i = 0; i < report.trace.size(); ++i) {
      out << (i > 0 ? "," : "") << "\n    {\"entry\": " << JsonString(report.trace[i].entry)
          << ", \"arguments\": " << JsonList(report.trace[i].arguments) << "}";
    }
    out << (report.trace.empty() ? "" : "\n  ") << "],\n";
  }
  out << "  \"milliseconds\": {\"first\": " << JsonNumber(report.milliseconds.front());
  if (report.milliseconds.size() > 1) {
    out << ", \"median\": " << JsonNumber(MedianAfterFirst(report.milliseconds))
        << ", \"calls\": " << report.milliseconds.size();
  }
  out << "},\n  \"problems\": " << JsonList(report.problems) << "\n}\n";
  return out.str();
}

}  // namespace plughost
