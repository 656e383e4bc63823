// The ledger's checkers: each part of the host reports through one checker, kept
// across Reset(), and adding a checker twice does not report its lines twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/host.h"

namespace {

// A checker stays for the life of the process: this one reports only while a
// test asks it to, so that it cannot disturb the ledgers of later tests.
bool gReporting = false;
int gChecks = 0;

void CountingChecker(std::vector<std::string>& problems) {
  if (!gReporting) return;
  ++gChecks;
  problems.push_back("counted");
}

TEST(LedgerCheckers, RunOnceEachPerReportHoweverOftenAddedAndAcrossResets) {
  simhost::Reset();
  EXPECT_TRUE(simhost::LedgerReport().empty());
  simhost::AddLedgerChecker(&CountingChecker);
  simhost::AddLedgerChecker(&CountingChecker);
  simhost::Reset();
  simhost::Reset();
  gReporting = true;
  gChecks = 0;
  const std::vector<std::string> report = simhost::LedgerReport();
  gReporting = false;
  EXPECT_EQ(report, std::vector<std::string>{"counted"});
  EXPECT_EQ(gChecks, 1);
}

}  // namespace
