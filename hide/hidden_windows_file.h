#pragma once
// The file that keeps the list of windows this program hid, so that a later start can
// take them back when this one ended without showing them (ended from outside, or
// crashed). Its bytes, written and read here, and the rule that decides which of the
// windows it names are still the ones that were hidden.
//
// The file: the first line exactly "Tavik hidden windows 1", then one line per window,
// in the order they were hidden: the handle in lower-case hexadecimal (no "0x", no
// leading zeros), the process id and the thread id in decimal (no leading zeros), the
// class name and the title it was hidden by, separated by tabs. Every line ends in a
// line feed and fits 1,024 bytes with it. Texts are code page 936 bytes; a tab or line
// break in them is written as a space.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/text.h"
#include "platform/platform.h"

// One window of the file.
struct HiddenWindowRecord {
    Hwnd window = Hwnd::none;
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    Text className;
    Text title;  // may be absent
};

// The list's capacity: the file holds at most this many windows.
inline constexpr std::size_t HiddenWindowsFileEntriesMax = 32;
// One line, its line feed included.
inline constexpr std::size_t HiddenWindowsFileLineMax = 1024;
// A larger file is not this program's and is not read.
inline constexpr std::size_t HiddenWindowsFileSizeMax = 64 * 1024;
inline constexpr char HiddenWindowsFileHeader[] = "Tavik hidden windows 1";
// The most bytes formatHiddenWindowsFile writes: the header and its line feed, and the
// lines of the windows.
inline constexpr std::size_t HiddenWindowsFileBytesMax =
    sizeof HiddenWindowsFileHeader + HiddenWindowsFileEntriesMax * HiddenWindowsFileLineMax;

struct HiddenWindowRecords {
    std::array<HiddenWindowRecord, HiddenWindowsFileEntriesMax> entries{};
    std::size_t count = 0;
};

// Writes the file for `records` into `out`, which has room for HiddenWindowsFileBytesMax
// bytes, and returns the bytes written (no NUL): a line for each record in turn, at most
// HiddenWindowsFileEntriesMax of them. A title is cut between characters (never half of
// a two-byte character) so that its line fits. Left out, since the reader would refuse
// them: a record without a window, with a process or thread id of 0, without a class
// name, or with a class name too long to leave its line room.
std::size_t formatHiddenWindowsFile(const HiddenWindowRecord* records, std::size_t count, char* out);
// The same for the records `records` points at.
std::size_t formatHiddenWindowsFile(const HiddenWindowRecord* const* records, std::size_t count, char* out);

// The windows the file's `size` bytes name, in their order; a missing file is read as
// no bytes. A CR right before a line feed is dropped and not counted (a file saved with
// CRLF reads as with LF). Nothing at all for an empty file, a first line that is not the
// header, a file larger than HiddenWindowsFileSizeMax, or one with more than
// HiddenWindowsFileEntriesMax lines after the header (every line ended by a line feed
// counts, good or not: the writer never writes more). A single line is left out when it
// is longer than HiddenWindowsFileLineMax (its line feed counted), lacks its line feed
// (the last line of a torn write), does not have exactly five fields, has a number that
// is not in the form written above or does not fit (the handle in a pointer, the ids in
// 32 bits), has a handle or an id of 0, has an empty class name, or holds another CR or
// a NUL. A title may be empty.
HiddenWindowRecords readHiddenWindowsFile(const char* bytes, std::size_t size);

// Keeps, in their order, the records whose windows may be taken back, and drops the
// rest: a window is taken back when it still exists with the record's process and
// thread, its class name equals the record's (ASCII letters compared without regard to
// case, as Windows compares class names), it is not visible, it is not a window of the
// process `ownProcessId`, and no record before it was kept for the same handle. Asks
// GetWindowThreadProcessId, IsWindowVisible and GetClassName only: nothing is sent to
// the windows, so a hung one costs nothing.
void keepWindowsToTakeBack(Platform& platform, HiddenWindowRecords& records, std::uint32_t ownProcessId);

// The file on disk: hidden-windows in the folder Tavik of the user's local application
// data folder, present only while the list holds a window hidden now.
class HiddenWindowsFile {
public:
    // Looks up where the file lives (the folder itself is made on the first write): false
    // when the user has no local application data folder, and the file is then never
    // touched.
    bool locate(Platform& platform);
    // Whether there is a file, and the windows it names: none when it is not this
    // program's file, is larger than HiddenWindowsFileSizeMax or cannot be read.
    bool read(Platform& platform, HiddenWindowRecords& records) const;
    // Replaces the file with one naming `records`, or removes it for none. The file is
    // written whole under another name in the same folder and moved over the old one
    // (replacing it, written through), so a reader never finds half of it. A folder that
    // refuses is not reported: the list goes on without its file.
    void write(Platform& platform, const HiddenWindowRecord* const* records, std::size_t count) const;
    void remove(Platform& platform) const;

private:
    Text folder_;  // absent until located
    Text path_;
};
