// plughost's failures: each gives one message naming the problem and the path,
// a non-zero exit status, nothing on standard output, and changes no file: an
// existing output keeps its bytes and no partial or temporary file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "simhost/plugin_loader.h"
#include "test_images.h"
#include "tool_runner.h"

namespace {

using plughosttest::PluginPath;
using plughosttest::RunTool;
using plughosttest::ScratchFolder;
using plughosttest::ToolRun;

// out.png holds these bytes before each case, and the test demands they are unchanged afterwards.
const char kOldOutput[] = "the output as it was before";

// Files every case finds in its folder: a good input, an existing output, a file
// that is no image, one that is no library, and a sub-folder.
void Prepare(const ScratchFolder& folder) {
  // in.png is a valid PNG, so cases that fail later than input reading get past it.
  plughosttest::WriteImageFile(folder.Path("in.png"), plughosttest::NoiseImage(8, 6, 5), plughosttest::FileFormat::Png);
  plughosttest::WriteFile(folder.Path("out.png"), kOldOutput);
  plughosttest::WriteFile(folder.Path("text.txt"), "just some text, neither image nor library\n");
  // The explicit length takes just the eight leading bytes, after which plain text follows. The
  // file starts like a PNG but cannot be read as one, which is what input_corrupt needs.
  plughosttest::WriteFile(folder.Path("corrupt.png"), std::string("\x89PNG\r\n\x1a\n", 8) + "not really a PNG");
  // This file serves input_unsupported_format.
  plughosttest::WriteFile(folder.Path("picture.gif"), "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
  // empty.png has zero bytes, which gives input_empty.
  plughosttest::WriteFile(folder.Path("empty.png"), "");
  // The sub-folder serves each "is a directory" case, whether as plug-in, input or output.
  std::filesystem::create_directory(folder.Path("sub"));
}

// args and message are functions because each test makes its own scratch folder, and the paths in
// both depend on it.
struct ErrorCase {
  const char* name;
  // The command line, given the scratch folder.
  std::function<std::vector<std::string>(const ScratchFolder&)> args;
  // In these cases, usage errors (bad options, arguments, members) exit with 2. Missing or
  // unreadable files, failed loads and failed writes exit with 1.
  int status;
  // The message after "plughost: ", with {path} standing for the path it names.
  std::function<std::string(const ScratchFolder&)> message;
};

// This builds "blur PLUGIN INPUT OUTPUT --radius R" with R defaulting to "3". The plug-in here is
// already a path, so cases can pass a scratch file or a PluginPath.
std::vector<std::string> Blur(const std::string& plugin, const std::string& in, const std::string& out,
                              const std::string& radius = "3") {
  return {"blur", plugin, in, out, "--radius", radius};
}

// Unlike Blur, this takes a plug-in name and resolves it with PluginPath. The member and its
// arguments follow in order.
std::vector<std::string> Call(const std::string& plugin, const std::vector<std::string>& args) {
  std::vector<std::string> command{"call", PluginPath(plugin)};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

const ErrorCase kCases[] = {
    {"plugin_missing",
     [](const ScratchFolder& f) { return Blur(f.Path("NoSuch.so"), f.Path("in.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return "no such file: " + f.Path("NoSuch.so"); }},
    {"plugin_is_a_folder",
     [](const ScratchFolder& f) { return Blur(f.Path("sub"), f.Path("in.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return f.Path("sub") + " is a directory, not a file"; }},
    {"plugin_not_a_library",
     [](const ScratchFolder& f) { return Blur(f.Path("text.txt"), f.Path("in.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return f.Path("text.txt") + " is not a plug-in library ("; }},
    {"library_without_REALPluginMain",
     [](const ScratchFolder& f) { return Blur(PluginPath("NotAPlugin"), f.Path("in.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder&) {
       return PluginPath("NotAPlugin") + " is a library without REALPluginMain, not a plug-in of this host";
     }},
    {"plugin_without_BlurKWZ",
     [](const ScratchFolder& f) { return Blur(PluginPath("Tillbridge"), f.Path("in.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder&) {
       // Tillbridge loads as a plug-in but declares no BlurKWZ on Picture, so blur fails after
       // loading.
       return PluginPath("Tillbridge") +
              " registered no BlurKWZ: no extension of Picture declares \"BlurKWZ(Radius as double) as picture\"";
     }},
    {"input_missing",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("none.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return "no such file: " + f.Path("none.png"); }},
    {"input_is_a_folder",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("sub"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return f.Path("sub") + " is a directory, not a file"; }},
    {"input_empty",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("empty.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return f.Path("empty.png") + " is empty, not an image"; }},
    {"input_corrupt",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("corrupt.png"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return f.Path("corrupt.png") + " is a damaged PNG image: "; }},
    {"input_unsupported_format",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("picture.gif"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) {
       // The GIF file has a recognisable format that plughost does not read. text.txt, by
       // contrast, gets the shorter message without the list of formats.
       return f.Path("picture.gif") + " is not an image plughost reads (PNG, JPEG, BMP, PPM or PGM)";
     }},
    {"input_not_an_image",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("text.txt"), f.Path("out.png")); }, 1,
     [](const ScratchFolder& f) { return f.Path("text.txt") + " is not an image plughost reads"; }},
    {"radius_not_a_number",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("in.png"), f.Path("out.png"), "5px"); }, 2,
     [](const ScratchFolder&) { return std::string("--radius: '5px' is not a number"); }},
    {"radius_nan",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("in.png"), f.Path("out.png"), "nan"); }, 2,
     [](const ScratchFolder&) { return std::string("--radius: 'nan' is not a number"); }},
    {"radius_missing",
     [](const ScratchFolder& f) {
       // Without --radius, blur stops with a usage error and status 2 even though every file is
       // present.
       return std::vector<std::string>{"blur", PluginPath("Veilpix"), f.Path("in.png"), f.Path("out.png")};
     },
     2, [](const ScratchFolder&) { return std::string("blur needs --radius R (see plughost blur --help)"); }},
    {"form_unknown",
     [](const ScratchFolder& f) {
       std::vector<std::string> args = Blur(PluginPath("Veilpix"), f.Path("in.png"), f.Path("out.png"));
       // The unknown form is appended after a complete, valid blur command, so only --form can
       // cause the failure.
       args.insert(args.end(), {"--form", "gdi"});
       return args;
     },
     2, [](const ScratchFolder&) { return std::string("--form: 'gdi' is neither bitmap nor rowtable"); }},
    {"output_in_a_missing_folder",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("in.png"), f.Path("nowhere/out.png")); }, 1,
     [](const ScratchFolder& f) { return "cannot write " + f.Path("nowhere/out.png") + ": "; }},
    {"output_is_a_folder",
     [](const ScratchFolder& f) { return Blur(PluginPath("Veilpix"), f.Path("in.png"), f.Path("sub")); }, 1,
     [](const ScratchFolder& f) { return "cannot write " + f.Path("sub") + ": it is a directory"; }},
    {"inspect_plugin_missing",
     [](const ScratchFolder& f) {
       // inspect reports a missing plug-in with the same message as blur.
       return std::vector<std::string>{"inspect", f.Path("NoSuch.dll")};
     },
     1, [](const ScratchFolder& f) { return "no such file: " + f.Path("NoSuch.dll"); }},
    {"inspect_not_a_library",
     [](const ScratchFolder& f) {
       // --json does not change an error: the message still goes to standard error, and standard
       // output stays empty.
       return std::vector<std::string>{"inspect", f.Path("text.txt"), "--json"};
     },
     1, [](const ScratchFolder& f) { return f.Path("text.txt") + " is not a plug-in library ("; }},
    {"inspect_library_without_REALPluginMain",
     [](const ScratchFolder&) {
       return std::vector<std::string>{"inspect", PluginPath("NotAPlugin")};
     },
     1,
     [](const ScratchFolder&) {
       return PluginPath("NotAPlugin") + " is a library without REALPluginMain, not a plug-in of this host";
     }},
    {"inspect_host_version_not_a_number",
     [](const ScratchFolder&) {
       return std::vector<std::string>{"inspect", PluginPath("Veilpix"), "--host-version", "new"};
     },
     2, [](const ScratchFolder&) { return std::string("--host-version: 'new' is not a number"); }},
    {"sample_output_in_a_missing_folder",
     [](const ScratchFolder& f) {
       return std::vector<std::string>{"sample", f.Path("nowhere/s.png")};
     },
     1, [](const ScratchFolder& f) { return "cannot write " + f.Path("nowhere/s.png") + ": "; }},
    {"call_unknown_member_suggests_the_closest",
     [](const ScratchFolder&) { return Call("Tillbridge", {"StoreKitKWZ.availble"}); }, 2,
     [](const ScratchFolder&) {
       // availble is one letter from available, which the message offers as the closest registered
       // member.
       return std::string("no registered member StoreKitKWZ.availble; closest: StoreKitKWZ.available");
     }},
    {"call_repeat_far_out_of_range",
     [](const ScratchFolder&) {
       // 1e300 is far beyond 100000. The message is compared only as a prefix, so the repeat_once
       // case can show the longer form of the same message.
       return Call("Tillbridge", {"StoreKitKWZ.available", "--repeat", "1e300"});
     },
     2, [](const ScratchFolder&) { return std::string("--repeat: '1e300' is not a whole number from 2 to 100000"); }},
    {"call_member_without_owner", [](const ScratchFolder&) { return Call("Tillbridge", {"available"}); }, 2,
     [](const ScratchFolder&) {
       // A member must be written as OWNER.NAME, and a bare name is rejected before any lookup.
       return std::string("MEMBER is OWNER.NAME (such as StoreKitKWZ.available), not 'available'");
     }},
    {"call_too_few_arguments",
     [](const ScratchFolder&) { return Call("Tillbridge", {"SKPaymentKWZ.paymentWithProduct"}); }, 2,
     [](const ScratchFolder&) {
       // The message quotes the member's whole declaration and counts its arguments: 1 needed, 0
       // given.
       return std::string(
           "SKPaymentKWZ.paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ takes 1 argument, given 0");
     }},
    {"call_integer_that_is_not_one",
     [](const ScratchFolder&) { return Call("Tillbridge", {"SKMutablePaymentKWZ.quantity=five"}); }, 2,
     [](const ScratchFolder&) { return std::string("argument 1 (value as integer): 'five' is not an integer"); }},
    {"call_integer_beyond_32_bits",
     [](const ScratchFolder&) { return Call("Tillbridge", {"SKProductKWZ.Handle=2147483648"}); }, 2,
     [](const ScratchFolder&) {
       // 2147483648 is 2^31, one more than the largest 32-bit signed value, 2147483647.
       return std::string("argument 1 (value as Integer): '2147483648' does not fit in an Integer (32 bits)");
     }},
    {"call_object_that_is_not_one",
     [](const ScratchFolder&) {
       return Call("Tillbridge", {"SKPaymentKWZ.paymentWithProduct", "5"});
     },
     2,
     [](const ScratchFolder&) {
       // An object argument must be nil or "new ClassName", so a bare number is rejected.
       return std::string("argument 1 (product as SKProductKWZ): '5' is neither nil nor new ClassName");
     }},
    {"call_instance_of_an_unregistered_class",
     [](const ScratchFolder&) {
       return Call("Tillbridge", {"SKPaymentKWZ.paymentWithProduct", "new NSLocaleKWZ"});
     },
     2,
     [](const ScratchFolder&) {
       return std::string(
           "argument 1 (product as SKProductKWZ): NSLocaleKWZ is not a class the plug-in registered, so plughost "
           "cannot make one");
     }},
    {"call_instance_of_another_class",
     [](const ScratchFolder&) {
       // "new" and the class name come as two separate arguments here, and the message shows they
       // are read as one object argument.
       return Call("Tillbridge", {"SKPaymentKWZ.paymentWithProduct", "new", "SKPaymentKWZ"});
     },
     2,
     [](const ScratchFolder&) {
       return std::string("argument 1 (product as SKProductKWZ): a SKPaymentKWZ is not a SKProductKWZ");
     }},
    {"call_overload_the_arguments_do_not_choose",
     [](const ScratchFolder&) {
       return Call("Tillbridge", {"SKMutablePaymentKWZ.Constructor", "nil"});
     },
     2,
     [](const ScratchFolder&) {
       // nil fits both object-taking constructors, so the call is refused. The message lists both
       // declarations for the user to pick one by name.
       return std::string(
           "SKMutablePaymentKWZ.Constructor has 2 declarations and 2 of them take these arguments; name one by its "
           "declaration: 'SKMutablePaymentKWZ.Constructor(payment as SKPaymentKWZ)'; "
           "'SKMutablePaymentKWZ.Constructor(product as SKProductKWZ)'");
     }},
    {"call_property_with_accessor_functions",
     [](const ScratchFolder&) { return Call("OddPlugin", {"OddThing.Count"}); }, 2,
     [](const ScratchFolder&) {
       // A property read through the plug-in's accessor functions cannot be called this way. call
       // rejects it with status 2.
       return std::string("OddThing.Count As Integer is read and assigned through the plug-in's accessor functions");
     }},
    {"call_blur_without_its_receiver", [](const ScratchFolder&) { return Call("Veilpix", {"Picture.BlurKWZ"}); }, 2,
     [](const ScratchFolder&) {
       // BlurKWZ needs an image file as its receiver before the radius.
       return std::string("Picture.BlurKWZ(Radius as double) as picture needs its receiver first: an image file");
     }},
    // Nothing is called: the output the call would write keeps its bytes.
    {"call_blur_radius_not_a_number",
     [](const ScratchFolder& f) {
       return Call("Veilpix", {"Picture.BlurKWZ", f.Path("in.png"), "five", "--output", f.Path("out.png")});
     },
     2, [](const ScratchFolder&) { return std::string("argument 1 (Radius as double): 'five' is not a number"); }},
    {"call_blur_receiver_missing",
     [](const ScratchFolder& f) {
       // A missing receiver file is a file failure, so it exits with 1 where argument errors exit
       // with 2.
       return Call("Veilpix", {"Picture.BlurKWZ", f.Path("none.png"), "2", "--output", f.Path("out.png")});
     },
     1, [](const ScratchFolder& f) { return "no such file: " + f.Path("none.png"); }},
    {"call_repeat_once",
     [](const ScratchFolder&) {
       return Call("Tillbridge", {"StoreKitKWZ.available", "--repeat", "1"});
     },
     2,
     [](const ScratchFolder&) {
       // 1 is rejected like 1e300, and this message adds why the lower bound is 2.
       return std::string("--repeat: '1' is not a whole number from 2 to 100000 (a first call and at least one more)");
     }},
    {"unknown_command", [](const ScratchFolder&) { return std::vector<std::string>{"sharpen"}; }, 2,
     [](const ScratchFolder&) { return std::string("unknown command sharpen (see plughost --help)"); }},
    {"unknown_option",
     [](const ScratchFolder&) {
       return std::vector<std::string>{"inspect", PluginPath("Veilpix"), "--xml"};
     },
     2, [](const ScratchFolder&) { return std::string("unknown option --xml (see plughost inspect --help)"); }},
    {"too_few_arguments",
     [](const ScratchFolder& f) {
       return std::vector<std::string>{"blur", PluginPath("Veilpix"), f.Path("in.png")};
     },
     2, [](const ScratchFolder&) { return std::string("blur takes PLUGIN INPUT OUTPUT, given 2 arguments"); }},
#if defined(_WIN32)
    // Windows loads a program as it loads a library; natively inspect describes it.
    {"inspect_a_program",
     [](const ScratchFolder&) {
       // This case exists only on Windows, where plughost.exe itself can be opened like a library.
       return std::vector<std::string>{"inspect", simhost::ExecutableDirectory() + "\\plughost.exe"};
     },
     1,
     [](const ScratchFolder&) {
       return simhost::ExecutableDirectory() + "\\plughost.exe is a Windows program, not a plug-in library";
     }},
#endif
};

class ToolErrors : public testing::TestWithParam<ErrorCase> {};

// The folder is prepared afresh for each case, so no case sees files another left behind.
TEST_P(ToolErrors, OneMessageNamingThePathNonZeroStatusAndNoFileChanged) {
  ScratchFolder folder;
  Prepare(folder);
  // Files() is recorded first, so the last check catches any file a failed run added or removed.
  const std::vector<std::string> before = folder.Files();

  const ToolRun run = RunTool(GetParam().args(folder));
  EXPECT_EQ(run.status, GetParam().status);
  const std::string expected = "plughost: " + GetParam().message(folder);
  // rfind with position 0 is a prefix test. Messages can therefore end where system- or
  // loader-specific text begins.
  EXPECT_EQ(run.err.rfind(expected, 0), 0u) << "expected: " << expected << "\n     got: " << run.err;
  // Exactly one newline in standard error means exactly one message line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.out, "");
  // The existing output must keep its bytes even in cases that never name out.png.
  EXPECT_EQ(plughosttest::ReadFile(folder.Path("out.png")), kOldOutput);
  // An unchanged file list shows that no partial or temporary output was left behind.
  EXPECT_EQ(folder.Files(), before);
}

// Each case is named by its name field, such as Cases/ToolErrors.radius_nan.
INSTANTIATE_TEST_SUITE_P(Cases, ToolErrors, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ErrorCase>& test) { return std::string(test.param.name); });

// Help is no error: the program's and each command's help go to standard output.
TEST(ToolHelp, ProgramAndEachCommandHaveHelp) {
  // Each pair holds the command line and a piece of text its help must contain. The empty command
  // line prints the program's help.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "Commands:\n"},
      {{"--help"}, "Commands:\n"},
      // The size limits of tools/plughost/common/limits.h.
      {{"--help"}, "a\nplug-in library of at most 64 MiB, an image file of at most 256 MiB and 64 megapixels.\n"},
      {{"inspect", "--help"}, "usage: plughost inspect PLUGIN [--host-version V] [--json] [--no-load]\n"},
      {{"blur", "-h"},
       "usage: plughost blur PLUGIN INPUT OUTPUT --radius R [--form bitmap|rowtable] [--side-by-side] [--repeat N]\n"},
      {{"call", "--help"},
       "usage: plughost call PLUGIN MEMBER [ARG ...] [--trace] [--json] [--repeat N] [--output FILE]\n"},
      {{"help", "check"}, "usage: plughost check PLUGIN [--json]\n"},
      {{"help", "sample"}, "usage: plughost sample OUTPUT [--width W] [--height H]\n"},
  };
  for (const auto& [args, start] : cases) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // find searches the whole output, so the text may appear anywhere in the help, not only at its
    // start.
    EXPECT_NE(run.out.find(start), std::string::npos) << run.out;
  }
}

}  // namespace
