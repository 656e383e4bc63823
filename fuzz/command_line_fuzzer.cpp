// Fuzzes plughost's command line: ParseCommandLine over any arguments (split at
// zero bytes) against a table with every kind of entry the tool's own table has
// (positionals, more arguments, required and optional options with values,
// flags), the number parsing of option values (ParseNumber and --repeat's whole
// numbers), the message line every failure is printed as, and the UTF-16 to
// UTF-8 conversion the Windows build reads its arguments with.
//
// Must hold: a wrong line fails with a usage error (exit status 2) whose printed
// line is one line; an accepted line has exactly the positionals its command
// takes, every required option, and only the options the command knows; a number
// is accepted only when it is finite and its text a plain decimal; --repeat gives
// a whole number from 2 to 100000 or a usage error; and UTF-16 units converted to
// UTF-8 and back are the same units.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "call/call_timing.h"
#include "common/command_line.h"
#include "common/errors.h"
#include "simhost/utf16_paths.h"

namespace {

using plughost::CommandEntry;
using plughost::ParsedCommand;

void Check(bool condition) {
  if (!condition) std::abort();
}

int NoRun(const ParsedCommand&) { return 0; }

const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> commands = {
      {"blur",
       {"PLUGIN", "INPUT", "OUTPUT"},
       {{"--radius", "R", "radius", true},
        {"--form", "F", "form"},
        {"--side-by-side", nullptr, "both"},
        {"--repeat", "N", "repeat"}},
       "Blur.",
       "Details.\n",
       &NoRun},
      {"call",
       {"PLUGIN", "MEMBER"},
       {{"--trace", nullptr, "trace"}, {"--json", nullptr, "json"}, {"--repeat", "N", "repeat"}},
       "Call.",
       "",
       &NoRun,
       "ARG"},
      {"inspect", {"PLUGIN"}, {{"--host-version", "V", "version"}}, "Inspect.", nullptr, &NoRun},
  };
  return commands;
}

bool IsOneLine(const std::string& text) {
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

void CheckUsageError(const plughost::ToolError& error) {
  Check(error.status() == plughost::kExitUsage);
  Check(IsOneLine(plughost::MessageLine(error.what())));
}

// The grammar ParseNumber promises: [+-] digits [. digits] [e [+-] digits].
bool IsPlainDecimal(const std::string& text) {
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start) return false;
  }
  return i == text.size();
}

void CheckNumber(const std::string& text) {
  try {
    const double value = plughost::ParseNumber(text, "--radius");
    Check(std::isfinite(value) && IsPlainDecimal(text));
  } catch (const plughost::ToolError& error) {
    CheckUsageError(error);
  }
  ParsedCommand repeat;
  repeat.values["--repeat"] = text;
  try {
    const int count = plughost::RepeatCount(repeat);
    Check(count >= 2 && count <= 100000 && std::strtod(text.c_str(), nullptr) == count);
  } catch (const plughost::ToolError& error) {
    CheckUsageError(error);
  }
}

void CheckParsed(const ParsedCommand& parsed) {
  if (parsed.help) return;
  Check(parsed.entry != nullptr);
  const CommandEntry& command = *parsed.entry;
  Check(parsed.positionals.size() == command.positionals.size() ||
        (command.moreArguments != nullptr && parsed.positionals.size() > command.positionals.size()));
  for (const plughost::OptionEntry& option : command.options) {
    if (option.required) Check(parsed.Value(option.name).has_value());
  }
  for (const auto& value : parsed.values) {
    bool known = false;
    for (const plughost::OptionEntry& option : command.options) {
      known = known || (value.first == option.name && option.valueName != nullptr);
    }
    Check(known);
  }
  for (const std::string& flag : parsed.flags) {
    bool known = false;
    for (const plughost::OptionEntry& option : command.options) {
      known = known || (flag == option.name && option.valueName == nullptr);
    }
    Check(known);
  }
}

void CheckUtf16(const uint8_t* data, size_t size) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const std::string utf8 = simhost::Utf8FromUtf16(units);
  Check(simhost::Utf16FromUtf8(utf8) == units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  CheckUtf16(data, size);
  if (size == 0) return 0;
  // The first byte chooses a command name (or none); the rest are the arguments.
  std::vector<std::string> args;
  const char* names[] = {"blur", "call", "inspect", "help"};
  if (data[0] < 4) args.push_back(names[data[0]]);
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\0') {
      if (i > start || i < rest.size()) args.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last argument, as the value of an option read as a number.
  if (!args.empty()) CheckNumber(args.back());
  try {
    const ParsedCommand parsed = plughost::ParseCommandLine(args, Commands());
    CheckParsed(parsed);
    if (parsed.help) {
      Check(!(parsed.entry != nullptr ? plughost::CommandHelp(*parsed.entry) : plughost::ProgramHelp(Commands()))
                 .empty());
    }
  } catch (const plughost::ToolError& error) {
    CheckUsageError(error);
  }
  return 0;
}
