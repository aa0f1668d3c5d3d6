// Entry point of tavik_e2e.exe, the Windows-side driver of the end-to-end tests.
//
// It is meant to run under Wine (see scripts/lib/e2e.sh), next to tavik.exe and
// target_app.exe. Cases that make the program shut down, restart or log off
// skip themselves unless powerCasesAllowed() says the request can only reach
// the stand-in wineboot.exe.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The suite of the cases that need C:\WINDOWS unwritable (main_window_e2e.cpp).
constexpr const char* kStandardUserSuite = "TavikStandardUserTest";

// In the run where the scripts made C:\WINDOWS unwritable only the standard-user cases
// may run (the others expect to write there): every other suite joins the filter's
// negative patterns, so that a filter given on the command line still narrows the run.
void runOnlyTheStandardUserSuite() {
    std::string excluded;
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const std::string name = all.GetTestSuite(i)->name();
        if (name != kStandardUserSuite)
            excluded += (excluded.empty() ? "" : ":") + name + ".*";
    }
    std::string filter = GTEST_FLAG_GET(filter);
    if (!excluded.empty())
        filter += (filter.find('-') == std::string::npos ? "-" : ":") + excluded;
    GTEST_FLAG_SET(filter, filter);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);

    using namespace tavik::e2e;
    becomeDpiAware();
    std::printf("tavik_e2e: folder %s, ANSI code page %u, %d DPI, %s, stand-in wineboot %s, %s\n", driverDir().c_str(),
                GetACP(), systemDpi(), runningUnderWine() ? "under Wine" : "not under Wine",
                standInWinebootInstalled() ? "installed" : "missing",
                winebootOverrideActive() ? "loaded by override" : "no override");
    if (!powerCasesAllowed())
        std::printf("tavik_e2e: power-action cases will be skipped\n");
    const bool standardUserRun = windowsFolderUnwritableRun();
    if (standardUserRun) {
        runOnlyTheStandardUserSuite();
        std::printf("tavik_e2e: C:\\WINDOWS made unwritable by the scripts%s: only %s runs\n",
                    readOnlyMarkerPlaced() ? ", a read-only marker placed in it" : "", kStandardUserSuite);
    }
    std::fflush(stdout);

    const int status = RUN_ALL_TESTS();
    // A run made for these cases alone that passed none of them (a filter naming no case,
    // every case skipped) shows nothing: it fails.
    if (standardUserRun && status == 0 && testing::UnitTest::GetInstance()->successful_test_count() == 0) {
        std::printf("tavik_e2e: no standard-user case passed in the run made for them\n");
        return 1;
    }
    return status;
}
