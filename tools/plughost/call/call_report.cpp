// Rendering call's report.
#include "call/call_report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "call/call_timing.h"
#include "inspect/inspect_report.h"
#include "common/text_escape.h"
#include "simhost/exceptions.h"
#include "simhost/instances.h"
#include "simhost/pictures.h"

namespace plughost {
namespace {

// A handle the host made, alive or released: the host knows its kind, and an
// instance by its class name (a handle it never made reads as a nameless instance).
bool MadeByHost(const void* handle) {
  // Only an instance needs a class name to count; a picture, graphics, string or array handle
  // counts by its kind alone.
  return simhost::KindOf(handle) != simhost::ObjectKind::Instance || !simhost::ClassNameOf(handle).empty();
}

// Doubles each quote inside the bytes and wraps the whole in quotes: the bytes a"b become "a""b".
std::string Quoted(const std::string& bytes) {
  std::string text = "\"";
  for (const char c : bytes) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

// The word a label starts with for a non-instance kind; instances use their class name instead
// (see Label), and "object" covers any kind outside these cases.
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

// Handles the host never made get no label number, so they are shown by their raw pointer text.
std::string Address(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", address);
  return std::string("address ") + text;
}

// Pads the key to 11 columns so the values line up: "call" gets 7 spaces. A key of 11 characters
// or more is not cut, and its value follows with no space. The hand-written "time" lines in
// CallText keep the same width.
void Line(std::ostream& out, const char* key, const std::string& value) {
  std::string left = key;
  if (left.size() < 11) left.resize(11, ' ');
  out << left << value << "\n";
}

// A made value as the text shows it: its text, and the file a picture was read from.
std::string Shown(const MadeValue& value) {
  // The file part appears only when the value was a picture read from an image file.
  return ShownText(value.text) + (value.file.empty() ? "" : ", read from " + ShownPath(value.file));
}

// An empty file name becomes JSON null rather than an empty string.
Json FileOrNull(const MadeValue& value) { return value.file.empty() ? Json() : Json(value.file); }

// JSON has no infinities nor NaN: those are given as their text.
Json JsonNumber(double value) { return std::isfinite(value) ? Json(value) : Json(Number(value)); }

}  // namespace

// Numbers handles in the order they are first labelled, counting from 1 across all kinds, and
// reuses a handle's number on later calls: a picture labelled first is picture#1, a string "ab"
// labelled next is string#2 "ab", and the picture stays picture#1.
std::string ObjectLabels::Label(const void* handle) {
  if (handle == nullptr) return "Nil";
  if (!MadeByHost(handle)) return Address(handle);
  auto found = numbers_.find(handle);
  // Under C++17 the right side of the assignment is evaluated before operator[] makes the entry,
  // so the size read is the count before this handle and the first handle gets 1.
  const int number =
      found != numbers_.end() ? found->second : (numbers_[handle] = static_cast<int>(numbers_.size()) + 1);
  const simhost::ObjectKind kind = simhost::KindOf(handle);
  const std::string name = kind == simhost::ObjectKind::Instance ? simhost::ClassNameOf(handle) : KindWord(kind);
  std::string label = name + "#" + std::to_string(number);
  if (kind == simhost::ObjectKind::String) label += " " + Quoted(simhost::StringBytes(handle));
  return label;
}

// Gives the result's kind word, its text line and its JSON value, each chosen by which alternative
// the result holds and, for a reference, by the kind the host knows for it.
ResultDescription DescribeResult(const simhost::MemberResult& result, const std::optional<DeclaredType>& resultType,
                                 ObjectLabels& labels) {
  if (std::holds_alternative<std::monostate>(result)) return {"none", "none (the member returns nothing)", nullptr};
  if (auto integer = std::get_if<int32_t>(&result)) return {"integer", std::to_string(*integer), *integer};
  if (auto real = std::get_if<double>(&result)) return {"double", DoubleText(*real), JsonNumber(*real)};
  if (auto boolean = std::get_if<bool>(&result)) return {"boolean", *boolean ? "True" : "False", *boolean};
  const void* reference = std::get<const void*>(result);
  const bool declaredString = resultType && resultType->type == ValueType::String;
  // A null reference is the empty string only when the member declares a String result; any other
  // null is Nil.
  if (reference == nullptr && declaredString) return {"string", "\"\" (the empty string)", ""};
  if (reference == nullptr) return {"nil", "Nil", nullptr};
  // A non-null handle the host did not make is reported by address and never numbered.
  if (!MadeByHost(reference)) {
    return {"object", "an address the host never handed out: " + Address(reference), nullptr};
  }
  const std::string label = labels.Label(reference);
  switch (simhost::KindOf(reference)) {
    case simhost::ObjectKind::String: {
      const std::string& bytes = simhost::StringBytes(reference);
      return {"string", Quoted(bytes), bytes};
    }
    case simhost::ObjectKind::Array: {
      const auto shape = simhost::ArrayShapeOf(reference);
      // With no known shape the bound is -1, so the text reads "an empty array" and the element
      // type reads unknown.
      const int32_t upperBound = shape ? shape->upperBound : -1;
      const std::string elementType = shape ? std::to_string(shape->elementType) : "unknown";
      return {"array",
              std::string(upperBound < 0 ? "an empty array" : "an array") + " (UBound " + std::to_string(upperBound) +
                  ", element type code " + elementType + "), " + label,
              {{"ubound", upperBound}, {"elementType", shape ? Json(shape->elementType) : Json("unknown")}}};
    }
    case simhost::ObjectKind::Picture: {
      HostObject picture = static_cast<HostObject>(const_cast<void*>(reference));
      const int32_t width = simhost::PictureWidthOf(picture), height = simhost::PictureHeightOf(picture);
      return {"picture",
              "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels, " + label,
              {{"width", width}, {"height", height}}};
    }
    case simhost::ObjectKind::Graphics:
    case simhost::ObjectKind::Instance:
      return {"object",
              "an instance of " + simhost::ClassNameOf(reference) + ", " + label,
              {{"class", simhost::ClassNameOf(reference)}}};
  }
  // Reached only for a kind outside the switch's cases.
  return {"object", label, nullptr};
}

// Renders each recorded argument by the alternative it holds; addresses go through the same labels
// as the report, so an object has one number in both the trace and the result.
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

// Lines come in a fixed order: call, kind, instance, arguments, traced host calls, exceptions,
// result, times, problems.
std::string CallText(const CallReport& report) {
  std::ostringstream out;
  Line(out, "call", ShownText(report.member));
  Line(out, "kind", ShownText(report.kind));
  if (!report.instance.text.empty()) Line(out, "instance", Shown(report.instance));
  for (const auto& [parameter, value] : report.arguments) {
    Line(out, "argument", ShownText(parameter) + " = " + Shown(value));
  }
  // The trace is printed only with --trace; an empty trace then still gives one "none" line so its
  // absence is visible.
  if (report.traced) {
    if (report.trace.empty()) Line(out, "host call", "none");
    for (const TracedCall& call : report.trace) {
      std::string text = ShownText(call.entry) + "(";
      for (size_t i = 0; i < call.arguments.size(); ++i) text += (i > 0 ? ", " : "") + ShownText(call.arguments[i]);
      Line(out, "host call", text + ")");
    }
  }
  for (const RaisedText& raised : report.exceptions) {
    Line(out, "exception",
         ShownText(raised.className) + ": " +
             (raised.message ? ShownText(Quoted(*raised.message)) : "(no message set)"));
  }
  std::string result = ShownText(report.result.text);
  // For a picture result the line also tells whether it is the receiver and where, if anywhere, it
  // was written.
  if (report.picture) {
    if (report.picture->receiver) result += ", the receiver itself";
    result += report.picture->written.empty() ? ", not written (--output FILE writes it)"
                                              : ", written to " + ShownPath(report.picture->written);
  }
  Line(out, "result", result);
  // front() needs at least one timing in the report.
  out << TimeLines(report.milliseconds,
                   "time       " + Milliseconds(report.milliseconds.front()) + " (the member's call alone)\n");
  for (const std::string& problem : report.problems) Line(out, "problem", "the host noticed: " + ShownText(problem));
  return out.str();
}

// Carries the same facts as CallText in JSON; absent files, messages and instances become null.
std::string CallJson(const CallReport& report) {
  Json arguments = Json::array();
  for (const auto& [parameter, value] : report.arguments) {
    arguments.push_back({{"parameter", parameter}, {"value", value.text}, {"file", FileOrNull(value)}});
  }
  Json exceptions = Json::array();
  for (const RaisedText& raised : report.exceptions) {
    exceptions.push_back({{"class", raised.className}, {"message", raised.message ? Json(*raised.message) : Json()}});
  }
  Json result = {{"kind", report.result.kind}, {"text", report.result.text}, {"value", report.result.value}};
  // The receiver and written fields are added into the picture's width and height object that
  // DescribeResult made.
  if (report.picture) {
    result["value"]["receiver"] = report.picture->receiver;
    result["value"]["written"] = report.picture->written.empty() ? Json() : Json(report.picture->written);
  }
  Json document = {{"plugin", report.plugin},
                   {"member", report.member},
                   {"kind", report.kind},
                   {"instance", report.instance.text.empty() ? Json() : Json(report.instance.text)},
                   {"instanceFile", FileOrNull(report.instance)},
                   {"arguments", arguments},
                   {"exceptions", exceptions},
                   {"result", result}};
  // As in the text form, the trace key exists only when tracing was asked for.
  if (report.traced) {
    Json trace = Json::array();
    for (const TracedCall& call : report.trace) trace.push_back({{"entry", call.entry}, {"arguments", call.arguments}});
    document["trace"] = trace;
  }
  // The first call's time is always given; a median and the number of calls are added only when
  // more than one call was timed.
  Json milliseconds = {{"first", JsonNumber(report.milliseconds.front())}};
  if (report.milliseconds.size() > 1) {
    milliseconds["median"] = JsonNumber(MedianAfterFirst(report.milliseconds));
    milliseconds["calls"] = report.milliseconds.size();
  }
  document["milliseconds"] = milliseconds;
  document["problems"] = report.problems;
  return JsonText(std::move(document));
}

}  // namespace plughost
