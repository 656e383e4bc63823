// plughost: a command-line host for REALbasic plug-in libraries, built on the
// simulated host. The table of commands, and the one place that turns a failure
// into its message and exit status.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "common/command_line.h"
#include "common/commands.h"
#include "common/errors.h"

namespace plughost {
namespace {

const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> commands = {
      {"inspect",
       {"PLUGIN"},
       {{"--host-version", "V", "the version the host reports to the plug-in (default 2010.029)"},
        {"--json", nullptr, "print the report as one JSON document"}},
       "Load a plug-in library, call its REALPluginMain and show what it registered.",
       "Shows each class (superclass, instance data size, flags), its properties, methods,\n"
       "shared members, events and constants; each class extension; each module; then what\n"
       "the plug-in asked of the host: the interface version it announced and the entry\n"
       "points it looked up. Works on any plug-in library of this interface.\n",
       &RunInspect},
      {"blur",
       {"PLUGIN", "INPUT", "OUTPUT"},
       {{"--radius", "R", "the Radius passed to BlurKWZ (a number; below 1 returns the picture itself)", true},
        {"--form", "bitmap|rowtable", "how the host describes its pictures (default bitmap)"},
        {"--side-by-side", nullptr, "write the input and the result next to each other"},
        {"--repeat", "N", "make N calls on the same picture; report the first's time and the others' median"}},
       "Blur an image with the plug-in's Picture.BlurKWZ and write the result as PNG.",
       "Reads INPUT (PNG, JPEG, BMP or PPM; alpha is dropped, as host pictures have none),\n"
       "makes a 32-bit host picture of it, calls BlurKWZ as the host would, and writes\n"
       "OUTPUT as PNG. OUTPUT is written under a temporary name and renamed only on\n"
       "success: a failure leaves any existing OUTPUT as it was.\n",
       &RunBlur},
      {"call",
       {"PLUGIN", "MEMBER"},
       {{"--trace", nullptr, "also list every host entry the member called, in order, with its arguments"},
        {"--json", nullptr, "print the report as one JSON document"},
        {"--repeat", "N", "make N calls on the same receiver; report the first's time and the others' median"},
        {"--output", "FILE", "write the picture the member returns to FILE as PNG (without it, none is written)"}},
       "Call any member a plug-in registered, as the host would, and show what came back.",
       "MEMBER is OWNER.NAME: a module method (StoreKitKWZ.available), a shared method\n"
       "(SKPaymentKWZ.paymentWithProduct), an instance method or property of a class (called on\n"
       "a new instance: its constructors run before the call, its destructors after),\n"
       "OWNER.NAME=VALUE to assign (SKMutablePaymentKWZ.quantity=5), a property the host\n"
       "stores (SKProductKWZ.Handle, SKProductKWZ.Handle=7), or a method the plug-in adds to\n"
       "Picture (Picture.BlurKWZ; its first ARG is the receiver, an image file). An\n"
       "overloaded NAME is chosen by the arguments; OWNER.DECLARATION names one overload\n"
       "('SKMutablePaymentKWZ.Constructor(product as SKProductKWZ)').\n"
       "\n"
       "Each ARG is read by its parameter's declared type: an integer, a double, True or\n"
       "False, any text for a string, nil or \"new ClassName\" for an object (of a class the\n"
       "plug-in registered), an image file for a Picture, nil for an array. Prints the\n"
       "result in the host language's terms, any exception the member raised, and the time\n"
       "of the member's call alone. An unknown member, a wrong number of arguments or a\n"
       "value that does not fit its type stops with exit status 2 before anything is called.\n",
       &RunCall,
       "ARG"},
      {"check",
       {"PLUGIN"},
       {{"--json", nullptr, "print the findings as one JSON document"}},
       "Judge what a plug-in registers against what the host reads; exit status 1 on an error.",
       "Loads the plug-in under a host that offers every entry and checks each record it\n"
       "registered: record versions, reserved words (zero), lists and counts (no null list\n"
       "with a count, no count below 0), declarations in the host language's syntax\n"
       "(methods, properties, events, constants), properties the host stores within\n"
       "instanceDataSize, members declared twice, superclasses registered before their\n"
       "subclasses, extensions of classes the host knows; and a DLL's export table\n"
       "(REALPluginMain alone). Each finding is one line: error or warning, the record, the\n"
       "field, what is wrong. For a plug-in author's own CI.\n",
       &RunCheck},
      {"sample",
       {"OUTPUT"},
       {{"--width", "W", "width in pixels (default 256)"}, {"--height", "H", "height in pixels (default 160)"}},
       "Write the tool's colourful sample picture as PNG, an input for blur.",
       "",
       &RunSample},
  };
  return commands;
}

int Run(const std::vector<std::string>& args) {
  const ParsedCommand command = ParseCommandLine(args, Commands());
  if (command.help) {
    std::cout << (command.entry != nullptr ? CommandHelp(*command.entry) : ProgramHelp(Commands()));
    return kExitSuccess;
  }
  return command.entry->run(command);
}

}  // namespace
}  // namespace plughost

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The same bytes as on Linux: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return plughost::Run(args);
  } catch (const plughost::ToolError& error) {
    std::cout.flush();
    std::cerr << "plughost: " << error.what() << "\n";
    return error.status();
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "plughost: " << error.what() << "\n";
    return plughost::kExitFailure;
  }
}
