/*
 * Tests performPowerAction and runQuickCommand against FakePlatform by comparing recorded call
 * strings. On the NT platform id, every action first opens the process token, enables the shutdown
 * privilege and closes the token, then makes its request. Failures carry the failing call's
 * GetLastError value. Quick commands ask in a Yes/No box, request the forced action on Yes, and
 * report a refusal in a second box built from FormatMessageW's text.
 */
#include "power/power_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_platform.h"

// Cases name the action by its code.
std::ostream& operator<<(std::ostream& out, PowerAction action) { return out << static_cast<int>(action); }

namespace {

using Calls = std::vector<std::string>;

// Any platform id other than win::VerPlatformWin32Nt skips the token steps.
constexpr std::uint32_t NotNt = 1;  // VER_PLATFORM_WIN32_WINDOWS

// What the privilege step calls on the NT family when the token is `token`.
Calls privilegeStep(const std::string& token, std::uint32_t lastError = 0) {
    // GetLastError is read after AdjustTokenPrivileges, because that call can succeed while
    // leaving ErrorNotAllAssigned. The token is closed as the last step even when that error is
    // set.
    return {
        "GetVersionExA(148)",
        "OpenProcessToken(INVALID, 0x28) = " + token,
        "LookupPrivilegeValueA(null, SeShutdownPrivilege)",
        "AdjustTokenPrivileges(" + token + ", FALSE, 1, 19, 0x2, 0, null, null)",
        "GetLastError() = " + std::to_string(lastError),
        "CloseHandle(" + token + ")",
    };
}

// head is taken by value, so the shared sequences stay unchanged for later cases.
Calls joined(Calls head, const Calls& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct ActionCase {
    const char* name;
    PowerAction action;
    std::uint32_t platformId;
    Calls expected;  // the whole sequence, with the token as k#1
};

// Shut down alone asks GetVersionExA a second time before its request. Its flag word differs by
// platform (0xC on NT, 0x5 otherwise), while restart and log off use the same word on both.
std::vector<ActionCase> actionCases() {
    const Calls nt = privilegeStep("k#1");
    const Calls other = {"GetVersionExA(148)"};
    return {
        {"shut down, NT", PowerAction::Shutdown, win::VerPlatformWin32Nt,
         joined(nt, {"GetVersionExA(148)", "ExitWindowsEx(0xC, 0)"})},
        {"restart, NT", PowerAction::Restart, win::VerPlatformWin32Nt, joined(nt, {"ExitWindowsEx(0x6, 0)"})},
        {"log off, NT", PowerAction::LogOff, win::VerPlatformWin32Nt, joined(nt, {"ExitWindowsEx(0x4, 0)"})},
        {"suspend, NT", PowerAction::Suspend, win::VerPlatformWin32Nt, joined(nt, {"SetSystemPowerState(TRUE, TRUE)"})},
        {"shut down, not NT", PowerAction::Shutdown, NotNt,
         joined(other, {"GetVersionExA(148)", "ExitWindowsEx(0x5, 0)"})},
        {"restart, not NT", PowerAction::Restart, NotNt, joined(other, {"ExitWindowsEx(0x6, 0)"})},
        {"log off, not NT", PowerAction::LogOff, NotNt, joined(other, {"ExitWindowsEx(0x4, 0)"})},
        {"suspend, not NT", PowerAction::Suspend, NotNt, joined(other, {"SetSystemPowerState(TRUE, TRUE)"})},
    };
}

// Counts as a request only a call to ExitWindowsEx or SetSystemPowerState.
bool requestsAnAction(const FakePlatform& fake) {
    return !fake.callsNamed("ExitWindowsEx").empty() || !fake.callsNamed("SetSystemPowerState").empty();
}

// Besides the exact sequence, every case must leave no kernel handle open.
TEST(PerformPowerAction, EachCodeMakesItsWholeCallSequenceWithForce) {
    for (const ActionCase& c : actionCases()) {
        FakePlatform fake;
        fake.platformId = c.platformId;
        const PowerOutcome outcome = performPowerAction(fake, c.action, true);
        EXPECT_TRUE(outcome.accepted) << c.name;
        EXPECT_EQ(outcome.error, 0U) << c.name;
        EXPECT_EQ(fake.calls(), c.expected) << c.name;
        EXPECT_EQ(fake.liveKernelHandles(), 0U) << c.name << ": the token is still open";
    }
}

// Each unforced word is 4 below its forced one in the cases above: 0xC becomes 0x8, 0x6 becomes
// 0x2 and 0x4 becomes 0x0. Suspend's second argument turns FALSE.
TEST(PerformPowerAction, WithoutForceTheFlagWordLacksEwxForce) {
    struct Case {
        PowerAction action;
        const char* request;
    };
    const Case cases[] = {
        {PowerAction::Shutdown, "ExitWindowsEx(0x8, 0)"},
        {PowerAction::Restart, "ExitWindowsEx(0x2, 0)"},
        {PowerAction::LogOff, "ExitWindowsEx(0x0, 0)"},
        {PowerAction::Suspend, "SetSystemPowerState(TRUE, FALSE)"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        performPowerAction(fake, c.action, false);
        EXPECT_EQ(fake.calls().back(), c.request) << c.action;
    }
}

// The privilege step runs for every code; its failure stops all but log off, which
// needs no privilege and goes on to ask for itself.
TEST(PerformPowerAction, AFailedPrivilegeStepStopsEveryActionButLogOff) {
    for (PowerAction action :
         {PowerAction::Shutdown, PowerAction::Restart, PowerAction::LogOff, PowerAction::Suspend}) {
        // The privilege step fails in two ways: OpenProcessToken fails, yielding k#0 and error 5,
        // or AdjustTokenPrivileges leaves ErrorNotAllAssigned.
        const bool goesOn = action == PowerAction::LogOff;
        FakePlatform noToken;
        noToken.openTokenSucceeds = false;
        const PowerOutcome refused = performPowerAction(noToken, action, true);
        const Calls untilTheToken = {"GetVersionExA(148)", "OpenProcessToken(INVALID, 0x28) = k#0",
                                     "GetLastError() = 5"};
        EXPECT_EQ(refused.accepted, goesOn) << action;
        EXPECT_EQ(refused.error, goesOn ? 0U : 5U) << action;
        // Only the first three calls are compared here; what follows them is checked through
        // requestsAnAction.
        EXPECT_EQ(Calls(noToken.calls().begin(), noToken.calls().begin() + 3), untilTheToken) << action;
        EXPECT_EQ(requestsAnAction(noToken), goesOn) << action;

        FakePlatform notHeld;
        notHeld.adjustPrivilegesError = win::ErrorNotAllAssigned;
        const PowerOutcome notAssigned = performPowerAction(notHeld, action, true);
        EXPECT_EQ(notAssigned.accepted, goesOn) << action;
        EXPECT_EQ(notAssigned.error, goesOn ? 0U : win::ErrorNotAllAssigned) << action;
        const Calls expected = goesOn
                                   ? joined(privilegeStep("k#1", win::ErrorNotAllAssigned), {"ExitWindowsEx(0x4, 0)"})
                                   : privilegeStep("k#1", win::ErrorNotAllAssigned);
        EXPECT_EQ(notHeld.calls(), expected) << action;
        EXPECT_EQ(notHeld.liveKernelHandles(), 0U) << action << ": the token is still open";
    }
}

// The error is the failing request's own, read right after it.
TEST(PerformPowerAction, ARefusedRequestGivesTheErrorItLeft) {
    // A refused ExitWindowsEx is followed directly by GetLastError, which the fake answers with 1,
    // and the outcome carries that value.
    for (PowerAction action : {PowerAction::Shutdown, PowerAction::Restart, PowerAction::LogOff}) {
        FakePlatform fake;
        fake.exitWindowsSucceeds = false;
        const PowerOutcome outcome = performPowerAction(fake, action, true);
        EXPECT_FALSE(outcome.accepted) << action;
        EXPECT_EQ(outcome.error, 1U) << action;
        EXPECT_EQ(fake.calls().back(), "GetLastError() = 1") << action;
        EXPECT_EQ(fake.calls()[fake.calls().size() - 2].rfind("ExitWindowsEx(", 0), 0U) << action;
    }
    FakePlatform fake;
    fake.powerStateSucceeds = false;
    const PowerOutcome outcome = performPowerAction(fake, PowerAction::Suspend, true);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.error, 50U);
    EXPECT_EQ(Calls(fake.calls().end() - 2, fake.calls().end()),
              (Calls{"SetSystemPowerState(TRUE, TRUE)", "GetLastError() = 50"}));
}

// Codes 0, 5 and -1 name no action: nothing is accepted and no request is made.
TEST(PerformPowerAction, AnUnknownCodeRequestsNothing) {
    for (PowerAction action :
         {static_cast<PowerAction>(0), static_cast<PowerAction>(5), static_cast<PowerAction>(-1)}) {
        FakePlatform fake;
        EXPECT_FALSE(performPowerAction(fake, action, true).accepted) << action;
        EXPECT_FALSE(requestsAnAction(fake)) << action;
    }
}

struct QuickCase {
    PowerAction action;
    const char* box;
    const char* request;
};

// Each box names its action in both the text and the caption, and is followed on Yes by the forced
// request.
constexpr QuickCase QuickCases[] = {
    {PowerAction::Shutdown, "MessageBoxA(#0, 是否执行快速关机？, 快速关机:, 0x2004)", "ExitWindowsEx(0xC, 0)"},
    {PowerAction::Restart, "MessageBoxA(#0, 是否执行快速重启？, 快速重启:, 0x2004)", "ExitWindowsEx(0x6, 0)"},
    {PowerAction::LogOff, "MessageBoxA(#0, 是否执行快速注销？, 快速注销:, 0x2004)", "ExitWindowsEx(0x4, 0)"},
    {PowerAction::Suspend, "MessageBoxA(#0, 是否执行快速休眠？, 快速休眠:, 0x2004)", "SetSystemPowerState(TRUE, TRUE)"},
};

// One box before the action and none after it, with the token opened exactly once.
TEST(QuickCommands, YesAsksThenRequestsTheForcedAction) {
    for (const QuickCase& c : QuickCases) {
        FakePlatform fake;
        fake.messageBoxAnswers.push_back(win::IdYes);
        runQuickCommand(fake, c.action);
        const Calls& calls = fake.calls();
        ASSERT_FALSE(calls.empty()) << c.action;
        EXPECT_EQ(calls.front(), c.box) << c.action;
        EXPECT_EQ(calls.back(), c.request) << c.action;
        EXPECT_EQ(fake.callsNamed("MessageBoxA").size(), 1U) << c.action << ": something was shown after the action";
        EXPECT_EQ(fake.callsNamed("OpenProcessToken").size(), 1U) << c.action;
    }
}

// On No, the question box is the only call made.
TEST(QuickCommands, NoChangesNothing) {
    for (const QuickCase& c : QuickCases) {
        FakePlatform fake;
        fake.messageBoxAnswers.push_back(win::IdNo);
        runQuickCommand(fake, c.action);
        EXPECT_EQ(fake.calls(), Calls{c.box}) << c.action;
    }
}

// ------------------------------------------------------------------ reports of refused requests

// Each way a request can fail, through a quick command answered Yes: the warning box
// names the action and gives the system's message for the failing call's error, its
// line breaks cut; without a message, the word and "失败" alone.
TEST(QuickCommands, ARefusedRequestIsReportedWithTheSystemsMessage) {
    struct Case {
        const char* name;
        PowerAction action;
        std::function<void(FakePlatform&)> refuse;
        const char* report;
    };
    // systemMessages maps errors to texts ending in line breaks, which the report must cut. 0x2A3B
    // has no entry, so the report is the word and "失败" alone. Error 0 skips FormatMessageW
    // entirely, while every other case calls it once.
    const std::vector<Case> cases = {
        {"token refused", PowerAction::Shutdown, [](FakePlatform& f) { f.openTokenSucceeds = false; },
         "关机失败：拒绝访问。"},
        {"privilege not held", PowerAction::Restart,
         [](FakePlatform& f) { f.adjustPrivilegesError = win::ErrorNotAllAssigned; },
         "重启失败：并非所有被引用的特权或组都分配给呼叫方。"},
        {"ExitWindowsEx refused", PowerAction::Restart, [](FakePlatform& f) { f.exitWindowsSucceeds = false; },
         "重启失败：函数不正确。"},
        {"log off without the privilege, then refused", PowerAction::LogOff,
         [](FakePlatform& f) {
             f.adjustPrivilegesError = win::ErrorNotAllAssigned;
             f.exitWindowsSucceeds = false;
         },
         "注销失败：函数不正确。"},
        {"SetSystemPowerState refused", PowerAction::Suspend, [](FakePlatform& f) { f.powerStateSucceeds = false; },
         "休眠失败：不支持该请求。"},
        {"an error with no message", PowerAction::Shutdown,
         [](FakePlatform& f) {
             f.exitWindowsSucceeds = false;
             f.exitWindowsError = 0x2A3B;
         },
         "关机失败"},
        {"no error at all", PowerAction::Restart,
         [](FakePlatform& f) {
             f.exitWindowsSucceeds = false;
             f.exitWindowsError = 0;
         },
         "重启失败"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.systemMessages = {{5, "拒绝访问。\r\n"},
                               {win::ErrorNotAllAssigned, "并非所有被引用的特权或组都分配给呼叫方。\r\n"},
                               {1, "函数不正确。\r\n\r\n"},
                               {50, "不支持该请求。\n"}};
        c.refuse(fake);
        fake.messageBoxAnswers.push_back(win::IdYes);
        runQuickCommand(fake, c.action);
        const Calls boxes = fake.callsNamed("MessageBoxA");
        ASSERT_EQ(boxes.size(), 2U) << c.name;
        // The report is the second MessageBoxA, after the Yes/No question.
        EXPECT_EQ(boxes.back(), std::string("MessageBoxA(#0, ") + c.report + ", 信息：, 0x2030)") << c.name;
        EXPECT_EQ(fake.callsNamed("FormatMessageW").size(), c.report == std::string("重启失败") ? 0U : 1U) << c.name;
    }
}

// Without the privilege, log off still makes its request, and an accepted request shows no second
// box.
TEST(QuickCommands, LogOffWithoutThePrivilegeGoesOnAndReportsNothingWhenAccepted) {
    FakePlatform fake;
    fake.adjustPrivilegesError = win::ErrorNotAllAssigned;
    fake.messageBoxAnswers.push_back(win::IdYes);
    runQuickCommand(fake, PowerAction::LogOff);
    EXPECT_EQ(fake.callsNamed("ExitWindowsEx"), Calls{"ExitWindowsEx(0x4, 0)"});
    EXPECT_EQ(fake.callsNamed("MessageBoxA").size(), 1U) << "an accepted log off was reported";
}

}  // namespace
