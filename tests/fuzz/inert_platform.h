/*
 * Supplies a Platform that reaches nothing outside the process. Most overrides report failure with
 * false, zero, a none or invalid handle or null text; a few return an empty value or hand their
 * argument back, and exitProcess aborts. A fuzz target derives from it and overrides just the
 * calls its function under test should make. The base keeps no state, so a target keeps whatever
 * it counts or checks in its own derived class.
 */
#pragma once
// A Platform whose every call does nothing and fails. A fuzz target derives from it and
// overrides only the calls the function under test makes, so that a call it did not
// expect shows up as a failed Windows call rather than as a fake's invented answer.

#include <cstdlib>

#include "platform/platform.h"

// Every member is marked override, so a changed Platform signature fails to compile here instead
// of leaving a stub that is never reached.
class InertPlatform : public Platform {
public:
    Hwnd createWindowEx(std::uint32_t, const char*, const char*, std::uint32_t, int, int, int, int, Hwnd,
                        std::uintptr_t, WindowEvents*) override {
        // Hwnd::none as the answer to window creation sends a caller down its failure path.
        return Hwnd::none;
    }
    bool destroyWindow(Hwnd) override { return false; }
    bool showWindow(Hwnd, int) override { return false; }
    bool moveWindow(Hwnd, int, int, int, int) override { return false; }
    // A value-initialised Rect, not a failure flag: a caller just sees an empty rectangle.
    Rect getWindowRect(Hwnd) override { return {}; }
    Hwnd getParent(Hwnd) override { return Hwnd::none; }
    Hwnd getNextWindow(Hwnd) override { return Hwnd::none; }
    bool isWindow(Hwnd) override { return false; }
    bool isWindowVisible(Hwnd) override { return false; }
    bool invalidateRect(Hwnd, bool) override { return false; }
    bool updateWindow(Hwnd) override { return false; }
    bool setForegroundWindow(Hwnd) override { return false; }
    // A zero reply looks the same as a window that answered zero; a target that must send no
    // messages overrides this with a check, as the hidden-windows target does.
    std::intptr_t sendMessage(Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
    bool postMessage(Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t) override { return false; }
    // Null is also what the Win32 layer gives for a window whose text is empty, so here every
    // window reads as having no text.
    std::unique_ptr<char[]> getText(Hwnd) override { return nullptr; }
    bool setText(Hwnd, const char*) override { return false; }
    std::unique_ptr<char[]> getTextTimeout(Hwnd, std::uint32_t, std::size_t) override { return nullptr; }
    std::unique_ptr<char[]> getClassName(Hwnd) override { return nullptr; }
    int getSystemMetrics(int) override { return 0; }
    FontHandle defaultGuiFont() override { return FontHandle::none; }
    int fontLineHeight(FontHandle) override { return 0; }
    Size getTextExtentPoint32(FontHandle, const char*, int) override { return {}; }
    void setTextColour(Hwnd, Rgb) override {}
    void setPictureIcon(Hwnd, IconHandle) override {}
    int getDpiForSystem() override { return 0; }
    int getDpiForWindow(Hwnd) override { return 0; }
    int getDpiForPrimaryMonitor() override { return 0; }
    int getSystemMetricsForDpi(int, int) override { return 0; }
    // Hands back the given rectangle unchanged instead of a failure value, as though the window
    // added no frame.
    Rect adjustWindowRectExForDpi(Rect rect, std::uint32_t, bool, std::uint32_t, int) override { return rect; }
    int fontHeight(FontHandle) override { return 0; }
    FontHandle createFontWithHeight(FontHandle, int) override { return FontHandle::none; }
    bool deleteFont(FontHandle) override { return false; }
    bool setTimer(Hwnd, std::uintptr_t, std::uint32_t) override { return false; }
    bool killTimer(Hwnd, std::uintptr_t) override { return false; }
    // Returns at once with zero, so code that runs its loop through here carries straight on to
    // whatever follows it.
    int runMessageLoop(Hwnd) override { return 0; }
    void pumpPendingMessages() override {}
    int messageBox(Hwnd, const char*, const char*, std::uint32_t) override { return 0; }
    MenuHandle createMenu() override { return MenuHandle::none; }
    MenuHandle createPopupMenu() override { return MenuHandle::none; }
    bool appendMenu(MenuHandle, std::uint32_t, std::uintptr_t, const char*) override { return false; }
    int trackPopupMenu(MenuHandle, std::uint32_t, int, int, Hwnd) override { return 0; }
    bool destroyMenu(MenuHandle) override { return false; }
    // Both icon calls refuse; the icon target overrides them to check each block it is given and
    // to count the calls.
    IconHandle createIconFromResourceEx(const unsigned char*, std::uint32_t, bool, std::uint32_t, int, int,
                                        std::uint32_t) override {
        return IconHandle::none;
    }
    IconHandle createIconFromResource(const unsigned char*, std::uint32_t, bool, std::uint32_t) override {
        return IconHandle::none;
    }
    bool destroyIcon(IconHandle) override { return false; }
    bool destroyCursor(IconHandle) override { return false; }
    IconHandle setCursor(IconHandle) override { return IconHandle::none; }
    Point getCursorPos() override { return {}; }
    bool setCursorPos(int, int) override { return false; }
    Hwnd setCapture(Hwnd) override { return Hwnd::none; }
    bool releaseCapture() override { return false; }
    Hwnd windowFromPoint(Point) override { return Hwnd::none; }
    std::int16_t getKeyState(int) override { return 0; }
    bool shellNotifyIcon(std::uint32_t, const NotifyIconData&) override { return false; }
    bool registerHotKey(Hwnd, int, std::uint32_t, std::uint32_t) override { return false; }
    bool unregisterHotKey(Hwnd, int) override { return false; }
    bool bindByName() override { return false; }
    Hwnd boundFindWindow(const char*, const char*) override { return Hwnd::none; }
    bool boundShowWindow(Hwnd, int) override { return false; }
    void unloadBoundLibraries() override {}
    bool boundShowWindowAsync(Hwnd, int) override { return false; }
    // Writes nothing to processId, so it keeps whatever the caller put there before the call.
    std::uint32_t getWindowThreadProcessId(Hwnd, std::uint32_t&) override { return 0; }
    std::uint32_t getCurrentThreadId() override { return 0; }
    std::uint32_t getCurrentProcessId() override { return 0; }
    bool allowSetForegroundWindow(std::uint32_t) override { return false; }
    std::unique_ptr<char[]> formatMessage(std::uint32_t, std::size_t) override { return nullptr; }
    // KernelHandle::invalid, not none, for the file calls, matching the invalid handle value that
    // Win32's FindFirstFile and CreateFile fail with; createThread and getCurrentProcess give
    // none.
    KernelHandle findFirstFile(const char*) override { return KernelHandle::invalid; }
    bool findClose(KernelHandle) override { return false; }
    KernelHandle createFile(const char*, std::uint32_t, std::uint32_t, bool, std::uint32_t, std::uint32_t) override {
        return KernelHandle::invalid;
    }
    bool writeFile(KernelHandle, const void*, std::uint32_t) override { return false; }
    bool setFileAttributes(const char*, std::uint32_t) override { return false; }
    // Reports the invalid-attributes value, the failure answer, rather than zero, which a caller
    // would take as the attributes of an existing file.
    std::uint32_t getFileAttributes(const char*) override { return win::InvalidFileAttributes; }
    bool createDirectory(const char*) override { return false; }
    bool getFolderPath(int, char*, std::size_t) override { return false; }
    bool closeHandle(KernelHandle) override { return false; }
    // Nothing under fuzzing may end the process: that would hide the rest of the run.
    [[noreturn]] void exitProcess(std::uint32_t) override { std::abort(); }
    KernelHandle createThread(ThreadRoutine, void*) override { return KernelHandle::none; }
    LocalTime getLocalTime() override { return {}; }
    // Reports zero even after the failures above, so a caller asking why a call failed learns
    // nothing.
    std::uint32_t getLastError() override { return 0; }
    void sleep(std::uint32_t) override {}
    // Leaves the version structure as the caller passed it.
    bool getVersionEx(OsVersionInfo&) override { return false; }
    KernelHandle getCurrentProcess() override { return KernelHandle::none; }
    bool openProcessToken(KernelHandle, std::uint32_t, KernelHandle&) override { return false; }
    bool lookupPrivilegeValue(const char*, const char*, Luid&) override { return false; }
    bool adjustTokenPrivileges(KernelHandle, Luid, std::uint32_t) override { return false; }
    bool exitWindowsEx(std::uint32_t, std::uint32_t) override { return false; }
    bool setSystemPowerState(bool, bool) override { return false; }
    // Command line and other copies.
    CommandLineArguments commandLineArguments() override { return {}; }
    std::unique_ptr<char[]> narrowUtf16(const char16_t*) override { return nullptr; }
    Hwnd findWindowEx(Hwnd, Hwnd, const char*) override { return Hwnd::none; }
    // Like getWindowThreadProcessId, leaves the reply out-parameter unwritten.
    bool sendCopyData(Hwnd, std::uintptr_t, const void*, std::size_t, std::uint32_t, std::intptr_t&) override {
        return false;
    }
    bool replyMessage(std::intptr_t) override { return false; }
    bool standardOutputIsFileOrPipe() override { return false; }
    bool writeStandardOutput(const char*) override { return false; }
    bool attachParentConsole() override { return false; }
    bool writeConsole(const char*) override { return false; }
    void releaseStandardHandles() override {}
    // Unlike the other out-parameters here, size is set to zero, so a caller that reads it beside
    // the null result sees an empty file.
    std::unique_ptr<char[]> readWholeFile(const char*, std::size_t, std::size_t& size) override {
        size = 0;
        return nullptr;
    }
    bool moveFileEx(const char*, const char*, std::uint32_t) override { return false; }
    // Both file operations report failure without touching the file system.
    bool deleteFile(const char*) override { return false; }
};
