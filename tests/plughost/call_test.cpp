// plughost call, end to end: every member Tillbridge declares called through the
// tool, its result and exception compared with what the declaration promises;
// the host calls --trace lists; Picture.BlurKWZ compared with the reference blur;
// --repeat's two time lines.
#include <gtest/gtest.h>

#include <json.hpp>
#include <set>
#include <string>
#include <vector>

#include "../support/fresh_plugin.h"
#include "simhost/host.h"
#include "test_images.h"
#include "tool_runner.h"

namespace {

using nlohmann::json;
using plughosttest::PluginPath;
using plughosttest::RunTool;
using plughosttest::ToolRun;

// One call of a Tillbridge member with its arguments, and the report the tool must give back.
struct MemberCase {
  const char* member;  // OWNER.NAME, OWNER.DECLARATION or OWNER.NAME=VALUE
  std::vector<const char*> args;
  const char* declaration;  // the declaration the tool reports calling
  const char* kind;         // the result's kind
  json value;               // the result's value
  const char* exception;    // the NilObjectException's message, or null for none
};

// Cases without an exception point here rather than at null; the test tells them apart by the
// first character, so no case's exception is null.
const char kNoException[] = "";

// Every member of Tillbridge, with what its declaration says it does here.
const std::vector<MemberCase>& TillbridgeCases() {
  // Built once and shared by both CallTillbridge tests. A member given by name alone leaves the
  // choice of overload to the tool, as with the two SKMutablePaymentKWZ constructors picked by the
  // argument's class; writing out the declaration picks one directly. NAME=VALUE assigns: for
  // Handle the value given comes back as the result, while the mutable payment's properties return
  // none. An argument is nil, or a new object written either as two words or as one.
  static const std::vector<MemberCase> cases = {
      {"StoreKitKWZ.SKErrorDomain", {}, "SKErrorDomain as string", "string", "", kNoException},
      {"StoreKitKWZ.available", {}, "available as Boolean", "boolean", false, kNoException},
      {"SKProductKWZ.Constructor", {}, "Constructor", "none", nullptr, kNoException},
      {"SKProductKWZ.localizedDescription", {}, "localizedDescription as string", "string", "", kNoException},
      {"SKProductKWZ.localizedTitle", {}, "localizedTitle as string", "string", "", kNoException},
      {"SKProductKWZ.productIdentifier", {}, "productIdentifier as string", "string", "", kNoException},
      {"SKProductKWZ.priceLocale", {}, "priceLocale as NSLocaleKWZ", "nil", nullptr, kNoException},
      {"SKProductKWZ.price", {}, "price as double", "double", -1.0, kNoException},
      {"SKProductKWZ.priceString", {}, "priceString as string", "string", "", kNoException},
      {"SKProductKWZ.Handle", {}, "Handle As Integer", "integer", 0, kNoException},
      {"SKProductKWZ.Handle=-7", {}, "Handle As Integer", "integer", -7, kNoException},
      {"SKPaymentKWZ.Constructor", {"nil"}, "Constructor(product as SKProductKWZ)", "none", nullptr, "product is nil"},
      {"SKPaymentKWZ.Constructor",
       {"new", "SKProductKWZ"},
       "Constructor(product as SKProductKWZ)",
       "none",
       nullptr,
       kNoException},
      {"SKPaymentKWZ.productIdentifier", {}, "productIdentifier as string", "string", "", kNoException},
      {"SKPaymentKWZ.quantity", {}, "quantity as integer", "integer", -1, kNoException},
      {"SKPaymentKWZ.requestData", {}, "requestData as Memoryblock", "nil", nullptr, kNoException},
      {"SKPaymentKWZ.copy", {}, "copy as SKPaymentKWZ", "nil", nullptr, kNoException},
      {"SKPaymentKWZ.mutableCopy", {}, "mutableCopy as SKMutablePaymentKWZ", "nil", nullptr, kNoException},
      {"SKPaymentKWZ.paymentWithProduct",
       {"nil"},
       "paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ",
       "nil",
       nullptr,
       "product is nil"},
      {"SKPaymentKWZ.paymentWithProduct",
       {"new SKProductKWZ"},
       "paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ",
       "nil",
       nullptr,
       kNoException},
      {"SKPaymentKWZ.Handle=12", {}, "Handle As Integer", "integer", 12, kNoException},
      {"SKMutablePaymentKWZ.Constructor(payment as SKPaymentKWZ)",
       {"nil"},
       "Constructor(payment as SKPaymentKWZ)",
       "none",
       nullptr,
       "payment is nil"},
      {"SKMutablePaymentKWZ.Constructor(product as SKProductKWZ)",
       {"nil"},
       "Constructor(product as SKProductKWZ)",
       "none",
       nullptr,
       "product is nil"},
      // Chosen by the argument's class: a mutable payment is a payment.
      {"SKMutablePaymentKWZ.Constructor",
       {"new", "SKMutablePaymentKWZ"},
       "Constructor(payment as SKPaymentKWZ)",
       "none",
       nullptr,
       kNoException},
      {"SKMutablePaymentKWZ.Constructor",
       {"new", "SKProductKWZ"},
       "Constructor(product as SKProductKWZ)",
       "none",
       nullptr,
       kNoException},
      {"SKMutablePaymentKWZ.productIdentifier=a title",
       {},
       "productIdentifier as string",
       "none",
       nullptr,
       kNoException},
      {"SKMutablePaymentKWZ.quantity=5", {}, "quantity as integer", "none", nullptr, kNoException},
      {"SKMutablePaymentKWZ.requestData=nil", {}, "requestData as Memoryblock", "none", nullptr, kNoException},
      // Reading stays with the superclass's members.
      {"SKMutablePaymentKWZ.quantity", {}, "quantity as integer", "integer", -1, kNoException},
      {"SKMutablePaymentKWZ.paymentWithProduct",
       {"nil"},
       "paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ",
       "nil",
       nullptr,
       "product is nil"},
      {"SKMutablePaymentKWZ.Handle=3", {}, "Handle As Integer", "integer", 3, kNoException},
      {"SKProductsRequestKWZ.Constructor",
       {"nil"},
       "Constructor(productIdentifiers() as string)",
       "none",
       nullptr,
       kNoException},
      {"SKProductsRequestKWZ.cancel", {}, "cancel", "none", nullptr, kNoException},
      {"SKProductsRequestKWZ.start", {}, "start", "none", nullptr, kNoException},
      {"SKProductsRequestKWZ.Handle", {}, "Handle As Integer", "integer", 0, kNoException},
      {"SKPaymentTransactionKWZ.Constructor", {}, "Constructor", "none", nullptr, kNoException},
      {"SKPaymentTransactionKWZ.transactionIdentifier",
       {},
       "transactionIdentifier as string",
       "string",
       "",
       kNoException},
      {"SKPaymentTransactionKWZ.transactionState", {}, "transactionState as integer", "integer", -1, kNoException},
      {"SKPaymentTransactionKWZ.payment", {}, "payment as SKPaymentKWZ", "nil", nullptr, kNoException},
      {"SKPaymentTransactionKWZ.transactionDate", {}, "transactionDate as date", "nil", nullptr, kNoException},
      {"SKPaymentTransactionKWZ.originalTransaction",
       {},
       "originalTransaction as SKPaymentTransactionKWZ",
       "nil",
       nullptr,
       kNoException},
      {"SKPaymentTransactionKWZ.error", {}, "error as NSErrorKWZ", "nil", nullptr, kNoException},
      {"SKPaymentTransactionKWZ.Handle", {}, "Handle As Integer", "integer", 0, kNoException},
      {"SKPaymentQueueKWZ.Constructor", {}, "Constructor", "none", nullptr, kNoException},
      {"SKPaymentQueueKWZ.addPayment", {"nil"}, "addPayment(payment as SKPaymentKWZ)", "none", nullptr, kNoException},
      {"SKPaymentQueueKWZ.addPayment",
       {"new SKMutablePaymentKWZ"},
       "addPayment(payment as SKPaymentKWZ)",
       "none",
       nullptr,
       kNoException},
      {"SKPaymentQueueKWZ.finishTransaction",
       {"nil"},
       "finishTransaction(transaction as SKPaymentTransactionKWZ)",
       "none",
       nullptr,
       kNoException},
      {"SKPaymentQueueKWZ.restoreCompletedTransactions",
       {},
       "restoreCompletedTransactions",
       "none",
       nullptr,
       kNoException},
      {"SKPaymentQueueKWZ.transactions",
       {},
       "transactions as SKPaymentTransactionKWZ()",
       "array",
       json{{"ubound", -1}, {"elementType", 4}},
       kNoException},
      {"SKPaymentQueueKWZ.canMakePayments", {}, "canMakePayments as boolean", "boolean", false, kNoException},
      {"SKPaymentQueueKWZ.Handle", {}, "Handle As Integer", "integer", 0, kNoException},
  };
  return cases;
}

// Runs plughost call on one member, with --json unless other options are given, and returns the
// parsed report. A nonzero status or anything on standard error is recorded as a failure; parsing
// is told not to throw, so text that is not JSON comes back as a discarded value.
json CallJson(const std::string& plugin, const std::string& member, const std::vector<const char*>& args,
              const std::vector<std::string>& options = {"--json"}) {
  std::vector<std::string> command{"call", PluginPath(plugin), member};
  command.insert(command.end(), args.begin(), args.end());
  command.insert(command.end(), options.begin(), options.end());
  const ToolRun run = RunTool(command);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  json document = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << run.out;
  return document;
}

TEST(CallTillbridge, EveryMemberBehavesAsItsDeclarationSays) {
  for (const MemberCase& c : TillbridgeCases()) {
    SCOPED_TRACE(c.member);
    const json report = CallJson("Tillbridge", c.member, c.args);
    // A report that did not parse was already recorded as a failure inside CallJson, so the case
    // is skipped.
    if (report.is_discarded()) continue;
    const std::string member = report["member"];
    // The report names OWNER.DECLARATION; only the part after the first dot is compared, so
    // SKProductKWZ.Handle=-7 must report Handle As Integer.
    EXPECT_EQ(member.substr(member.find('.') + 1), c.declaration);
    EXPECT_EQ(report["result"]["kind"], c.kind);
    EXPECT_EQ(report["result"]["value"], c.value);
    if (c.exception[0] == '\0') {
      EXPECT_EQ(report["exceptions"], json::array());
    } else {
      // A raised exception shows as the one entry in exceptions, a NilObjectException carrying the
      // case's message.
      EXPECT_EQ(report["exceptions"], (json::array({{{"class", "NilObjectException"}, {"message", c.exception}}})));
    }
    EXPECT_EQ(report["problems"], json::array()) << "the host noticed faults";
  }
}

// The table above reaches every member the plug-in registers: a member added to
// Tillbridge without a case here fails.
TEST(CallTillbridge, TheCasesCoverEveryRegisteredMember) {
  testsupport::FreshPlugin plugin("Tillbridge");
  ASSERT_TRUE(plugin.loaded());
  // Started in this process only to read the registrations the host records.
  plugin.Start();
  std::set<std::string> called;
  for (const MemberCase& c : TillbridgeCases()) {
    std::string member = c.member;
    // Every case is keyed OWNER.DECLARATION by the declaration it reports, so
    // SKMutablePaymentKWZ.quantity=5 and SKMutablePaymentKWZ.quantity share the key
    // SKMutablePaymentKWZ.quantity as integer.
    member = member.substr(0, member.find('.')) + "." + c.declaration;
    called.insert(member);
  }
  for (const simhost::Registration& r : simhost::Registrations()) {
    std::vector<std::string> declarations;
    for (const auto& m : r.methods) declarations.push_back(m.declaration);
    for (const auto& m : r.classMethods) declarations.push_back(m.declaration);
    // A property's declaration is rebuilt as name, As and type, the form the Handle cases report.
    for (const auto& p : r.properties) declarations.push_back(p.name + " As " + p.type);
    for (const std::string& declaration : declarations) {
      // A set holds each key once, so the count is 1 when some case calls the declaration and 0
      // when none does.
      EXPECT_EQ(called.count(r.name + "." + declaration), 1u) << r.name << "." << declaration << " is never called";
    }
  }
}

// The host entry names of a trace, in the order they were called.
std::vector<std::string> Entries(const json& trace) {
  std::vector<std::string> entries;
  for (const json& call : trace) entries.push_back(call["entry"]);
  return entries;
}

TEST(CallTrace, ListsTheHostCallsOfRaisingAndNoneForAnInertMember) {
  // Raising a NilObjectException for a nil product makes six host calls, from the new exception
  // instance through setting its Message to unlocking the string.
  const json raising = CallJson("Tillbridge", "SKPaymentKWZ.paymentWithProduct", {"nil"}, {"--json", "--trace"});
  ASSERT_TRUE(raising.contains("trace")) << raising;
  const json& trace = raising["trace"];
  EXPECT_EQ(Entries(trace),
            (std::vector<std::string>{"PluginNewInstance", "REALBuildString", "REALSetStringEncoding",
                                      "RuntimeRaiseException", "REALSetPropValueString", "REALUnlockString"}));
  // Arguments are read only when exactly six calls were traced, so a wrong list fails above
  // without indexing past its end.
  if (trace.size() == 6) {
    EXPECT_EQ(trace[0]["arguments"], json::array({"\"NilObjectException\""}));
    // Arguments are text, string values quoted: 14 is the length of product is nil.
    EXPECT_EQ(trace[1]["arguments"], json::array({"\"product is nil\"", "14"}));
    EXPECT_EQ(trace[2]["arguments"][1], "1536");
    // The same string and the same exception throughout, by name.
    EXPECT_EQ(trace[2]["arguments"][0], trace[5]["arguments"][0]);
    EXPECT_EQ(trace[3]["arguments"][0], trace[4]["arguments"][0]);
    EXPECT_EQ(trace[4]["arguments"][1], "\"Message\"");
  }
  const json inert = CallJson("Tillbridge", "StoreKitKWZ.available", {}, {"--json", "--trace"});
  // Reading StoreKitKWZ.available makes no host call at all.
  EXPECT_EQ(inert["trace"], json::array());
  const json array = CallJson("Tillbridge", "SKPaymentQueueKWZ.transactions", {}, {"--json", "--trace"});
  // An empty array result costs a single host call, the array's creation.
  EXPECT_EQ(Entries(array["trace"]), std::vector<std::string>{"RuntimeArrayCreateSingleDimBoundedArray"});
}

// The text the user reads, for the main job's two calls.
TEST(CallText, TellsResultAndExceptionInTheHostLanguagesTerms) {
  const ToolRun available = RunTool({"call", PluginPath("Tillbridge"), "StoreKitKWZ.available"});
  ASSERT_EQ(available.status, 0) << available.err;
  // The text report spells the declaration with the host language's keywords and prints a false
  // Boolean as False.
  EXPECT_NE(available.out.find("call       StoreKitKWZ.available as Boolean\n"), std::string::npos) << available.out;
  EXPECT_NE(available.out.find("result     False\n"), std::string::npos) << available.out;
  const ToolRun nil = RunTool({"call", PluginPath("Tillbridge"), "SKPaymentKWZ.paymentWithProduct", "nil"});
  ASSERT_EQ(nil.status, 0) << nil.err;
  // The exception line comes directly before the result line, and a nil result reads Nil.
  EXPECT_NE(nil.out.find("exception  NilObjectException: \"product is nil\"\nresult     Nil\n"), std::string::npos)
      << nil.out;
  const ToolRun price = RunTool({"call", PluginPath("Tillbridge"), "SKProductKWZ.price"});
  // A double result keeps a decimal place even when whole, -1 printed as -1.0.
  EXPECT_NE(price.out.find("result     -1.0\n"), std::string::npos) << price.out;
}

class CallBlur : public testing::TestWithParam<const char*> {};

// Picture.BlurKWZ with an image file for the receiver: the picture written is the
// reference blur (or the receiver itself below radius 1).
TEST_P(CallBlur, WritesTheReferenceBlur) {
  // The radius is parsed from the same text the tool receives.
  const double radius = std::stod(GetParam());
  plughosttest::ScratchFolder folder;
  const plughosttest::RgbImage input = plughosttest::NoiseImage(19, 13, 4);
  plughosttest::WriteImageFile(folder.Path("in.png"), input, plughosttest::FileFormat::Png);
  const ToolRun run = RunTool({"call", PluginPath("Veilpix"), "Picture.BlurKWZ", folder.Path("in.png"), GetParam(),
                               "--output", folder.Path("out.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const plughosttest::RgbImage output = plughosttest::ReadImageFile(folder.Path("out.png"));
  EXPECT_EQ(output.width, 19);
  EXPECT_EQ(output.height, 13);
  // Below 1 the written picture is the input unchanged; from 1 up it is the reference blur.
  EXPECT_EQ(output.pixels, radius < 1 ? input.pixels : plughosttest::ReferenceBlur(input, radius).pixels);
  EXPECT_NE(run.out.find("a picture of 19 x 13 pixels"), std::string::npos) << run.out;
  // The report mentions the receiver itself exactly when the radius is below 1.
  EXPECT_EQ(run.out.find("the receiver itself") != std::string::npos, radius < 1) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Radii, CallBlur, testing::Values("1", "3.7", "0.5"),
                         [](const testing::TestParamInfo<const char*>& test) {
                           // Test names allow no dots, so 3.7 becomes radius_3_7.
                           std::string name = std::string("radius_") + test.param;
                           for (char& c : name) c = c == '.' ? '_' : c;
                           return name;
                         });

// A picture result is written only where --output asks: without it the report
// gives the size and says so, and nothing appears beside the receiver's file;
// --output for a member that returns no picture stops before the call.
TEST(CallOutput, WritesAPictureOnlyWhereAsked) {
  struct Case {
    const char* name;
    const char* plugin;
    std::vector<std::string> args;  // "{in}" and "{out}" stand for in.png and out.png in the folder
    int status;
    const char* said;                // in the report, or in the message for status 2
    std::vector<std::string> files;  // the folder's files afterwards
  };
  // In the first two cases the report gives the result's size and label; in the third, status 2
  // refuses --output before any call, with its message on standard error.
  const std::vector<Case> cases = {
      {"without_output",
       "Veilpix",
       {"Picture.BlurKWZ", "{in}", "2"},
       0,
       "\nresult     a picture of 7 x 5 pixels, picture#2, not written (--output FILE writes it)\n",
       {"in.png"}},
      {"with_output",
       "Veilpix",
       {"Picture.BlurKWZ", "{in}", "2", "--output", "{out}"},
       0,
       "\nresult     a picture of 7 x 5 pixels, picture#2, written to ",
       {"in.png", "out.png"}},
      {"member_without_picture",
       "Tillbridge",
       {"StoreKitKWZ.available", "--output", "{out}"},
       2,
       "--output writes a picture result, and StoreKitKWZ.available as Boolean does not return a picture\n",
       {"in.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plughosttest::ScratchFolder folder;
    plughosttest::WriteImageFile(folder.Path("in.png"), plughosttest::NoiseImage(7, 5, 2),
                                 plughosttest::FileFormat::Png);
    std::vector<std::string> command{"call", PluginPath(c.plugin)};
    for (const std::string& arg : c.args) {
      // The placeholders are swapped for paths inside this case's folder; every other argument
      // passes through unchanged.
      command.push_back(arg == "{in}" ? folder.Path("in.png") : arg == "{out}" ? folder.Path("out.png") : arg);
    }
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The text is looked for on standard output for a successful run and on standard error
    // otherwise.
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << run.out << run.err;
    // No out.png appears without --output, nor when the call was refused.
    EXPECT_EQ(folder.Files(), c.files);
  }
}

// --repeat: both commands print the first call's time and the others' median.
TEST(Repeat, PrintsTheFirstAndTheMedianTime) {
  plughosttest::ScratchFolder folder;
  plughosttest::WriteImageFile(folder.Path("in.png"), plughosttest::NoiseImage(16, 16, 9),
                               plughosttest::FileFormat::Png);
  // The same blur of radius 2 five times, once through blur and once through call.
  const std::vector<std::vector<std::string>> commands = {
      {"blur", PluginPath("Veilpix"), folder.Path("in.png"), folder.Path("out.png"), "--radius", "2", "--repeat", "5"},
      {"call", PluginPath("Veilpix"), "Picture.BlurKWZ", folder.Path("in.png"), "2", "--repeat", "5", "--output",
       folder.Path("out.png")},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const ToolRun run = RunTool(command);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\ntime first  "), std::string::npos) << run.out;
    // The first call is timed alone and the median is taken over the remaining four.
    EXPECT_NE(run.out.find(" ms (the first of 5 calls on the same receiver)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ntime median "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" ms (of the other 4)\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "") << "the repeated results were not all released";
    // No problem line may appear in any repeated run.
    EXPECT_EQ(run.out.find("problem"), std::string::npos) << run.out;
  }
}

}  // namespace
