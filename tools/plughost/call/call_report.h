// What call shows: the member called, its arguments, any exception the plug-in
// raised, what came back in the host language's terms, and (with --trace) every
// host entry the member called; as text or as one JSON document. The report holds
// strings as they came (from the plug-in, the host or the command line); the text
// shows them through ShownText, paths through ShownPath.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "call/call_values.h"
#include "common/json_document.h"
#include "simhost/host.h"
#include "simhost/members.h"

namespace plughost {

// Names for the host objects a report mentions, numbered in the order first
// mentioned: picture#1, string#2 "text", SKProductKWZ#3.
class ObjectLabels {
 public:
  std::string Label(const void* handle);

 private:
  std::map<const void*, int> numbers_;
};

struct ResultDescription {
  std::string kind;  // none, integer, double, boolean, string, nil, array, picture, object
  std::string text;  // in the host language's terms
  Json value;        // the value as a JSON value; a picture's {"width", "height"}
};

// result read as declared (resultType null: a method without a result). A picture
// is described by its size.
ResultDescription DescribeResult(const simhost::MemberResult& result, const std::optional<DeclaredType>& resultType,
                                 ObjectLabels& labels);

struct TracedCall {
  std::string entry;
  std::vector<std::string> arguments;
};
TracedCall DescribeCall(const simhost::HostCall& call, ObjectLabels& labels);

struct RaisedText {
  std::string className;
  std::optional<std::string> message;  // none when the plug-in set no Message
};

// An argument or the receiver as made for the call.
struct MadeValue {
  std::string text;  // "5", "\"text\"", "New SKProductKWZ, SKProductKWZ#1", "picture#1 (19 x 13 pixels)"
  std::string file;  // the image file a picture was read from, or empty
};

// Where a picture result went.
struct PictureOutput {
  bool receiver = false;  // the member returned its receiver itself
  std::string written;    // the file it was written to (--output), or empty: not written
};

struct CallReport {
  std::string plugin;
  std::string member;  // OWNER.DECLARATION
  std::string kind;    // "shared method of SKPaymentKWZ"
  MadeValue instance;  // what was made to call the member on; its text empty for none
  std::vector<std::pair<std::string, MadeValue>> arguments;  // parameter, value
  std::vector<RaisedText> exceptions;
  bool traced = false;
  std::vector<TracedCall> trace;
  ResultDescription result;
  std::optional<PictureOutput> picture;  // for a picture result
  std::vector<double> milliseconds;      // each call's time, the first first
  std::vector<std::string> problems;     // faults of the plug-in the host noticed
};

std::string CallText(const CallReport& report);
std::string CallJson(const CallReport& report);

}  // namespace plughost
