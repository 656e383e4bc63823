// Parsing the command line against the table of commands, and the help texts.
#include "common/command_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "common/errors.h"
#include "common/limits.h"

namespace plughost {
namespace {

// Matches the name exactly, with case; a --name=value argument is split before this lookup.
const OptionEntry* FindOption(const CommandEntry& command, const std::string& name) {
  for (const OptionEntry& option : command.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::string SeeHelp(const CommandEntry& command) { return " (see plughost " + std::string(command.name) + " --help)"; }

// Positionals come in table order, then "[ARG ...]" when more may follow, then each option with
// its value name, in brackets unless required, as in "plughost blur PLUGIN INPUT OUTPUT [--radius
// R]".
std::string Synopsis(const CommandEntry& command) {
  std::string line = std::string("plughost ") + command.name;
  for (const char* positional : command.positionals) line += std::string(" ") + positional;
  if (command.moreArguments != nullptr) line += std::string(" [") + command.moreArguments + " ...]";
  for (const OptionEntry& option : command.options) {
    line += std::string(option.required ? " " : " [") + option.name;
    if (option.valueName != nullptr) line += std::string(" ") + option.valueName;
    if (!option.required) line += "]";
  }
  return line;
}

// The cast to unsigned char is needed because isdigit is undefined for negative char values.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent.
bool IsDecimalNumber(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits before and after the point are counted together, so ".5" and "5." pass while "." and
  // "-" fail.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
    // An e must be followed by digits: "1e" and "1e+" fail, "1e5" passes.
    if (exponentDigits == 0) return false;
  }
  // Any character left over, such as a blank, fails the whole text.
  return i == n;
}

}  // namespace

bool ParsedCommand::HasFlag(const std::string& name) const {
  for (const std::string& flag : flags) {
    if (flag == name) return true;
  }
  return false;
}

std::optional<std::string> ParsedCommand::Value(const std::string& name) const {
  auto found = values.find(name);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

ParsedCommand ParseCommandLine(const std::vector<std::string>& args, const std::vector<CommandEntry>& commands) {
  ParsedCommand parsed;
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    // With "help WORD", anything after WORD is dropped. An unknown WORD fails as an unknown
    // command, and "help help" ends in the program's help.
    if (args.size() >= 2 && args[0] == "help") {
      // "plughost help blur" is "plughost blur --help".
      return ParseCommandLine({args[1], "--help"}, commands);
    }
    parsed.help = true;
    return parsed;
  }
  for (const CommandEntry& command : commands) {
    if (args[0] == command.name) parsed.entry = &command;
  }
  if (parsed.entry == nullptr) FailUsage("unknown command " + args[0] + " (see plughost --help)");
  const CommandEntry& command = *parsed.entry;

  // Checks for --help or -h before "--", ahead of every other check, so "plughost blur --bogus
  // --help" shows help instead of failing.
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      parsed.help = true;
      return parsed;
    }
  }
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" ends the options; a later one is kept as a positional.
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    // Any argument not starting with "--" is positional, including "-" and single-dash text.
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      parsed.positionals.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // Splits at the first "=", so --name=a=b gives the value "a=b", and "--name=" gives an empty
    // value that still counts as given.
    const size_t equals = arg.find('=');
    if (equals != std::string::npos) {  // --radius=5
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionEntry* option = FindOption(command, name);
    if (option == nullptr) FailUsage("unknown option " + name + SeeHelp(command));
    if (option->valueName == nullptr) {
      if (value) FailUsage(name + " takes no value" + SeeHelp(command));
      parsed.flags.push_back(name);
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) FailUsage(name + " needs a value " + option->valueName + SeeHelp(command));
      // Takes the next argument as the value even if it starts with "--".
      value = args[++i];
    }
    // A repeated option keeps its last value.
    parsed.values[name] = *value;
  }
  const bool tooFew = parsed.positionals.size() < command.positionals.size();
  // Too few positionals always fail; too many fail only when the command takes no more arguments.
  if (tooFew || (command.moreArguments == nullptr && parsed.positionals.size() != command.positionals.size())) {
    std::string wanted;
    for (const char* positional : command.positionals) wanted += std::string(" ") + positional;
    if (command.moreArguments != nullptr) wanted += std::string(" [") + command.moreArguments + " ...]";
    FailUsage(std::string(command.name) + " takes" + wanted + ", given " + std::to_string(parsed.positionals.size()) +
              " argument" + (parsed.positionals.size() == 1 ? "" : "s") + SeeHelp(command));
  }
  for (const OptionEntry& option : command.options) {
    if (option.required && parsed.values.count(option.name) == 0) {
      FailUsage(std::string(command.name) + " needs " + option.name + " " + option.valueName + SeeHelp(command));
    }
  }
  return parsed;
}

std::string ProgramHelp(const std::vector<CommandEntry>& commands) {
  std::string text =
      "plughost: a command-line host for REALbasic plug-in libraries, built on the simulated host.\n"
      "\n"
      "Commands:\n";
  for (const CommandEntry& command : commands) {
    text += "  " + Synopsis(command) + "\n      " + command.summary + "\n";
  }
  // Shifting right by 20 divides by 2^20 and rounds down, so a limit that is not a whole number of
  // MiB is shown smaller than it is.
  text +=
      "\n"
      "Files: only regular files are read (a directory, FIFO or device is refused): a\n"
      "plug-in library of at most " +
      std::to_string(kMaxPluginFileBytes >> 20) + " MiB, an image file of at most " +
      std::to_string(kMaxImageFileBytes >> 20) + " MiB and " + std::to_string(kMaxImagePixels >> 20) +
      " megapixels.\n"
      "An output is written whole or not at all, never over a directory, FIFO, device\n"
      "or an input. A plug-in is loaded from a copy in a private folder of the temporary\n"
      "folder (TMPDIR; under Windows TMP), removed when plughost ends, interrupted or not.\n"
      "\n"
      "plughost COMMAND --help describes one command. Exit status: 0 on success, 1 when the\n"
      "command could not do its job, 2 for a wrong command line.\n";
  return text;
}

std::string CommandHelp(const CommandEntry& command) {
  std::string text = "usage: " + Synopsis(command) + "\n\n" + command.summary + "\n";
  // details may be null or empty, which adds nothing.
  if (command.details != nullptr && command.details[0] != '\0') text += "\n" + std::string(command.details);
  if (!command.options.empty()) {
    text += "\nOptions:\n";
    for (const OptionEntry& option : command.options) {
      std::string left = std::string("  ") + option.name;
      if (option.valueName != nullptr) left += std::string(" ") + option.valueName;
      // The help text starts in column 24 when the name and value fit before it; otherwise it
      // follows two blanks.
      if (left.size() < 24)
        left.resize(24, ' ');
      else
        left += "  ";
      text += left + option.help + "\n";
    }
  }
  return text;
}

double ParseNumber(const std::string& text, const std::string& optionName) {
  if (!IsDecimalNumber(text)) FailUsage(optionName + ": '" + text + "' is not a number");
  // strtod runs only after the syntax check, so it never sees "nan", "inf" or hex forms. It can
  // still overflow to infinity, as with "1e999", which the next line rejects.
  const double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) FailUsage(optionName + ": '" + text + "' is out of range");
  return value;
}

}  // namespace plughost
