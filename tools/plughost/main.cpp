// plughost: a command-line host for REALbasic plug-in libraries, built on the
// simulated host. The table of commands, and the one place that turns a failure
// into its message and exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include "simhost/utf16_paths.h"
#endif

#include "common/command_line.h"
#include "common/commands.h"
#include "common/errors.h"

// What inspect does with a Windows DLL in this build.
#if defined(_WIN32)
#define KWZ_INSPECT_BUILD_NOTE ""
#else
// Appended to inspect's help text by string-literal concatenation; on Windows it is empty, because
// there inspect loads the DLL unless --no-load is given.
#define KWZ_INSPECT_BUILD_NOTE \
  " This build loads native libraries only:\nit shows any Windows DLL as --no-load does."
#endif

namespace plughost {
namespace {

// Built once, on the first call, as a function-local static, and returned by reference, so parsing
// and help both read the same table. Each entry gives the command name, its positional names, its
// options (name, value placeholder, description), a summary line, longer help and the function
// that runs it; call's entry ends with "ARG", the name its help gives to the values after MEMBER.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> commands = {
      {"inspect",
       {"PLUGIN"},
       {{"--host-version", "V", "the version the host reports to the plug-in (default 2010.029)"},
        {"--json", nullptr, "print the report as one JSON document"},
        {"--no-load", nullptr, "read a Windows DLL's file without loading it: none of its code runs"}},
       "Load a plug-in library, call its REALPluginMain and show what it registered.",
       "Shows each class (superclass, instance data size, flags), its properties, methods,\n"
       "shared members, events and constants; each class extension; each module; then what\n"
       "the plug-in asked of the host: the interface version it announced and the entry\n"
       "points it looked up. Works on any plug-in library of this interface.\n"
       "\n"
       "Loading a library runs its own code (as check, call and blur do too): look at a DLL\n"
       "you do not trust with --no-load, which reads the file alone and shows its machine,\n"
       "whether it is a DLL or a program, its exports, the DLLs it imports from and its\n"
       "version resource. A Windows DLL is checked whole before it is loaded or shown: a\n"
       "damaged one is refused with what is wrong." KWZ_INSPECT_BUILD_NOTE "\n",
       &RunInspect},
      {"blur",
       {"PLUGIN", "INPUT", "OUTPUT"},
       {{"--radius", "R", "the Radius passed to BlurKWZ (a number; below 1 it returns the picture unblurred)", true},
        {"--form", "bitmap|rowtable", "how the host describes its pictures (default bitmap)"},
        {"--side-by-side", nullptr, "write the input and the result next to each other"},
        {"--repeat", "N", "make N calls on the same picture; report the first's time and the others' median"}},
       "Blur an image with the plug-in's Picture.BlurKWZ and write the result as PNG.",
       "Reads INPUT (PNG, JPEG, BMP, binary PPM or PGM with 8 or 16 bits a sample; alpha\n"
       "is dropped, as host pictures have none; at most 64 megapixels, checked from the\n"
       "file's header before any pixel is decoded; a damaged or truncated file is refused),\n"
       "makes a 32-bit host picture of it, calls BlurKWZ as the host would, and writes\n"
       "OUTPUT as PNG. When BlurKWZ returns nil, its own picture for a radius of 1 or more,\n"
       "or a picture it could not blur (left black as the host made it), nothing is\n"
       "written and the exit status is 1. OUTPUT is written under a temporary name and\n"
       "renamed only on success: a failure leaves any existing OUTPUT as it was.\n",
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
  // Help prints to standard output with success status: the command's own help when a command was
  // named, or else the program's help listing every command.
  if (command.help) {
    std::cout << (command.entry != nullptr ? CommandHelp(*command.entry) : ProgramHelp(Commands()));
    return kExitSuccess;
  }
  // The command's run function gives the exit status; Main still checks afterwards that standard
  // output was written out in full.
  return command.entry->run(command);
}

}  // namespace
}  // namespace plughost

namespace {

// Everything the command printed reached standard output: a report cut short (a
// full disk, a closed pipe) is a failure, never a silent success.
bool StandardOutputComplete() {
  // errno is cleared first, so that any value found after the flush belongs to this write and not
  // to an earlier call.
  errno = 0;
  std::cout.flush();
  // Both layers are checked: the C++ stream's failure state, then fflush and ferror on the C
  // stream underneath it, so a write error seen by either layer makes the report count as
  // incomplete.
  const bool streamed = !std::cout.fail();
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && streamed;
}

int Main(const std::vector<std::string>& args) {
  // Starts as failure so that no path leaves it unset; it is replaced only when Run returns
  // normally.
  int status = plughost::kExitFailure;
  try {
    status = plughost::Run(args);
  } catch (const plughost::ToolError& error) {
    // Standard output is flushed before the message goes to standard error, so that on a shared
    // terminal any report text already produced appears before the error.
    std::cout.flush();
    std::cerr << "plughost: " << plughost::MessageLine(error.what()) << "\n";
    // A ToolError carries its own exit status, such as the usage status for a bad command line;
    // the other two cases always exit with kExitFailure.
    return error.status();
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "plughost: out of memory\n";
    return plughost::kExitFailure;
  } catch (const std::exception& error) {
    std::cout.flush();
    // Any other standard exception is marked as internal, since it was not raised as a ToolError
    // with a message meant for the user.
    std::cerr << "plughost: internal error: " << plughost::MessageLine(error.what()) << "\n";
    return plughost::kExitFailure;
  }
  if (!StandardOutputComplete()) {
    // errno is copied at once, before writing to standard error can change it; a zero value means
    // no system reason is known, so the ": reason" suffix is left out.
    const int error = errno;
    std::cerr << "plughost: cannot write the report to standard output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return plughost::kExitFailure;
  }
  return status;
}

}  // namespace

#if defined(_WIN32)
// The wide command line (any Unicode path), as UTF-8 inside; messages are printed
// as UTF-8.
int wmain(int argc, wchar_t** argv) {
  // The same bytes as on Linux: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  // Standard error is switched to binary too, so that error messages end in a bare LF as the
  // report does.
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  // The program name in argv[0] is skipped; each wide argument is converted to UTF-8, so commands
  // see any Unicode path as UTF-8 bytes.
  for (int i = 1; i < argc; ++i) args.push_back(simhost::Utf8Path(argv[i]));
  return Main(args);
}
#else
// argc can be 0, with argv[0] null; the range then starts at argv + 0 and ends at argv + 0, so it
// is empty, and argv[0] is skipped only when it exists.
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)); }
#endif
