// blur: load Veilpix, make a host picture from an image file, call the registered
// BlurKWZ exactly as a host would, and write the result as PNG.
#include <chrono>
#include <optional>
#include <iostream>
#include <new>

#include "blur/blur_result.h"
#include "call/call_timing.h"
#include "common/commands.h"
#include "common/errors.h"
#include "images/image_io.h"
#include "inspect/inspect_report.h"
#include "common/plugin_session.h"
#include "simhost/host.h"
#include "simhost/pictures.h"

namespace plughost {
namespace {

BlurMethod FindBlurMethod(const std::string& plugin) {
  if (const BlurMethod blur = RegisteredBlurMethod()) return blur;
  Fail(plugin + " registered no BlurKWZ: no extension of Picture declares \"" + kBlurDeclaration + "\"");
}

simhost::PictureForm ParseForm(const ParsedCommand& command) {
  const std::string form = command.Value("--form").value_or("bitmap");
  if (form == "bitmap") return simhost::PictureForm::Bitmap;
  if (form == "rowtable") return simhost::PictureForm::RowTable;
  FailUsage("--form: '" + form + "' is neither bitmap nor rowtable");
}

// The form that served, told by what happened: the output of the row-table form
// is described through lockPictureDescription, that of the bitmap form is not.
const char* FormThatServed(HostObject result) {
  for (const simhost::HostCall& call : simhost::CallsOf("lockPictureDescription")) {
    if (!call.args.empty() && call.args[0] == simhost::CallArg{static_cast<const void*>(result)}) return "row table";
  }
  return "bitmap";
}

// Pictures whose references the tool holds, dropped whatever happens.
struct HeldPictures {
  std::vector<HostObject> references;
  ~HeldPictures() {
    for (HostObject picture : references) simhost::Release(picture);
  }
};

// Everything of blur after the input is read: the host picture, the call, the
// result judged, the output written and the report.
int BlurAndWrite(const ParsedCommand& command, const Image& input, double radius, simhost::PictureForm form) {
  const std::string& pluginPath = command.positionals[0];
  const std::string& inputPath = command.positionals[1];
  const std::string& outputPath = command.positionals[2];

  simhost::Reset();
  simhost::PictureHostOptions options;
  options.form = form;
  simhost::SetPictureHostOptions(options);
  Image output;
  std::string served;
  bool handedBack = false;  // BlurKWZ returned its receiver (a radius below 1)
  std::vector<double> milliseconds;
  const int repeat = RepeatCount(command);
  std::vector<std::string> problems;
  {
    StartedPlugin plugin(pluginPath);
    const BlurMethod blur = FindBlurMethod(pluginPath);
    HeldPictures held;
    const HostObject receiver = simhost::CreatePicture(input.width, input.height, 32);
    if (receiver == nullptr) Fail("the host cannot make a picture of " + inputPath);
    held.references.push_back(receiver);
    simhost::SetPicturePixels(receiver, input.pixels);

    HostObject result = nullptr;
    for (int i = 0; i < repeat; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const HostObject made = blur(receiver, radius);
      const auto end = std::chrono::steady_clock::now();
      milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      if (i == 0) {
        result = made;
      } else if (made != nullptr) {
        simhost::Release(made);  // only the first result is written; the others are timed only
      }
    }

    if (result != nullptr) held.references.push_back(result);  // the reference the host owns as the method's result
    if (const std::optional<std::string> problem = BlurResultProblem(receiver, result, radius, inputPath, blur)) {
      Fail(*problem + "; nothing was written");
    }
    handedBack = result == receiver;
    served = handedBack ? "none: BlurKWZ returned the picture itself (radius below 1)" : FormThatServed(result);
    output.width = input.width;
    output.height = input.height;
    output.pixels = simhost::PicturePixels(result);
    for (uint32_t& pixel : output.pixels) pixel &= 0x00FFFFFF;
  }
  problems = simhost::LedgerReport();

  WritePng(outputPath, command.HasFlag("--side-by-side") ? SideBySide(input, output) : output);

  std::cout << "input   " << inputPath << " (" << input.width << " x " << input.height << " pixels)\n"
            << "radius  " << Number(radius) << "\n"
            << "form    " << served << "\n"
            << TimeLines(milliseconds, "time    " + Milliseconds(milliseconds.front()) + " in the BlurKWZ call\n")
            << "output  " << outputPath << (command.HasFlag("--side-by-side") ? " (input left, result right)" : "")
            << (handedBack ? " (the input as BlurKWZ returned it, not blurred)" : "") << "\n";
  for (const std::string& problem : problems) std::cerr << "plughost: warning: the host noticed: " << problem << "\n";
  return std::cout.flush() ? kExitSuccess : kExitFailure;
}

}  // namespace

int RunBlur(const ParsedCommand& command) {
  const std::string& inputPath = command.positionals[1];
  const double radius = ParseNumber(command.Value("--radius").value_or(""), "--radius");
  const simhost::PictureForm form = ParseForm(command);
  const Image input = ReadImage(inputPath);
  try {
    return BlurAndWrite(command, input, radius, form);
  } catch (const std::bad_alloc&) {
    Fail("out of memory while blurring " + inputPath + "; nothing was written");
  }
}

}  // namespace plughost
