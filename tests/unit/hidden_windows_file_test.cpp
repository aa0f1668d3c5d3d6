/*
 * Tests the hidden-windows file and the take-back filter. formatHiddenWindowsFile writes records
 * into a bounded buffer as a header line followed by one tab-separated line per record.
 * readHiddenWindowsFile parses such bytes back into HiddenWindowRecords, and keepWindowsToTakeBack
 * filters records against the windows a FakePlatform holds. The helpers build records from plain
 * Entry values and render each record as "#handle process thread [class] [title]", so each table
 * case compares whole outputs. The writing tests pin exact bytes, the reading tests pin which
 * files and lines are accepted, and the take-back tests also check that only query calls reach the
 * platform.
 */
#include "hide/hidden_windows_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "hide/hide_show.h"

namespace {

// Ties the file's entry limit to the list's capacity, so the writing case that offers one record
// more than the limit also checks that a full list is written whole.
static_assert(HiddenWindowsFileEntriesMax == HiddenWindows::Capacity, "the file holds the whole list");

// The writer's first line and the only one the reader accepts: the reading cases give no records
// for another version digit, another letter case, a trailing space or a missing line feed.
const std::string Header = "Tavik hidden windows 1\n";

// A record given as plain values so the case tables can be literals; recordOf turns it into the
// HiddenWindowRecord the code under test takes.
struct Entry {
    std::uintptr_t window;
    std::uint32_t process;
    std::uint32_t thread;
    std::string className;
    std::string title;
};

// %llx gives lower-case digits with no prefix and no leading zeros, the form the file uses: 0x1a2b
// gives "1a2b", and a 64-bit all-ones value gives sixteen f's, which with the terminating NUL
// fills the 17-byte buffer exactly.
std::string lowerHex(std::uint64_t value) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(value));
    return digits;
}

HiddenWindowRecord recordOf(const Entry& entry) {
    HiddenWindowRecord record;
    record.window = static_cast<Hwnd>(entry.window);
    record.processId = entry.process;
    record.threadId = entry.thread;
    record.className = Text::copyOf(entry.className.c_str());
    record.title = Text::copyOf(entry.title.c_str());
    return record;
}

std::vector<HiddenWindowRecord> recordsOf(const std::vector<Entry>& entries) {
    std::vector<HiddenWindowRecord> records;
    for (const Entry& entry : entries) {
        records.push_back(recordOf(entry));
    }
    return records;
}

// Hands the writer a buffer of exactly HiddenWindowsFileBytesMax bytes and keeps only the size it
// reports, so bytes past that size never reach the comparison.
std::string formatted(const std::vector<HiddenWindowRecord>& records) {
    std::vector<char> out(HiddenWindowsFileBytesMax);
    const std::size_t size = formatHiddenWindowsFile(records.data(), records.size(), out.data());
    EXPECT_LE(size, HiddenWindowsFileBytesMax);
    return std::string(out.data(), size);
}

// A record as the tests compare it: "#handle process thread [class] [title]".
std::string shown(const HiddenWindowRecord& record) {
    // An absent Text and an empty one both show as [], so the tables cannot tell them apart.
    const auto text = [](const Text& t) { return std::string(t.absent() ? "" : t.get()); };
    return "#" + lowerHex(static_cast<std::uintptr_t>(record.window)) + " " + std::to_string(record.processId) + " " +
           std::to_string(record.threadId) + " [" + text(record.className) + "] [" + text(record.title) + "]";
}

// Only the first count entries are rendered; slots past count are not looked at.
std::vector<std::string> shown(const HiddenWindowRecords& records) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < records.count; ++i) {
        lines.push_back(shown(records.entries[i]));
    }
    return lines;
}

std::vector<std::string> read(const std::string& bytes) {
    return shown(readHiddenWindowsFile(bytes.data(), bytes.size()));
}

std::string repeated(const std::string& part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// A line of the file for window `window`, made `length` bytes long with its line feed by
// its title of 'x'.
std::string lineOfLength(std::size_t window, std::size_t length) {
    // For window 1 the start "1\t1\t2\tC\t" is 8 bytes, so a length of 100 gives 91 'x' and a line
    // of exactly 100 bytes. The length must exceed start.size() + 1, or the size_t subtraction
    // wraps.
    const std::string start = std::to_string(window) + "\t1\t2\tC\t";
    return start + std::string(length - start.size() - 1, 'x') + "\n";
}

// ------------------------------------------------------------------ writing

TEST(HiddenWindowsFileWriting, WritesTheExactBytes) {
    // Room for the title after "1\t2\t3\tC\t" and before the line feed.
    const std::size_t titleRoom = HiddenWindowsFileLineMax - 8 - 1;
    std::vector<Entry> full;
    std::string fullFile = Header;
    // One entry more than the limit is offered, but fullFile stops at the limit: the writer keeps
    // the first HiddenWindowsFileEntriesMax records and leaves the extra one out.
    for (std::uint32_t i = 1; i <= HiddenWindowsFileEntriesMax + 1; ++i) {
        full.push_back({0xa0 + i, 100 + i, 200 + i, "Notepad", "窗口" + std::to_string(i)});
        if (i <= HiddenWindowsFileEntriesMax) {
            fullFile += lowerHex(0xa0 + i) + "\t" + std::to_string(100 + i) + "\t" + std::to_string(200 + i) +
                        "\tNotepad\t窗口" + std::to_string(i) + "\n";
        }
    }
    // The two cut-title cases hold together only when titleRoom is odd. The first writes titleRoom
    // / 2 two-byte characters and leaves one byte unused rather than split a character. The second
    // spends that byte on the leading 'a' and fills the line exactly.
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        // The whole file, header included. Each tab, CR or LF in a class or title becomes one
        // space, so the "\r\n" in a title gives two spaces. An empty title still ends with its
        // tab.
        std::string expected;
    };
    // A line is prefix, class, tab, title and line feed. With window 0x1 the prefix "1\t2\t3\t" is
    // 6 bytes, so a class of LineMax - 8 bytes makes 6 + (LineMax - 8) + 1 + 0 + 1 = LineMax,
    // which fits with an empty title. Window 0x14 makes the prefix 7 bytes and that line one byte
    // too long, so its record is dropped while the later records are still written.
    const Case cases[] = {
        {"no windows", {}, Header},
        {"two windows in order",
         {{0x1a2b, 1234, 5678, "Notepad", "无标题 - 记事本"}, {0x30e04, 77, 78, "#32770", "提示"}},
         Header + "1a2b\t1234\t5678\tNotepad\t无标题 - 记事本\n30e04\t77\t78\t#32770\t提示\n"},
        {"largest numbers",
         {{UINTPTR_MAX, 4294967295U, 4294967295U, "C", "t"}},
         Header + "ffffffffffffffff\t4294967295\t4294967295\tC\tt\n"},
        {"tabs and line breaks as spaces",
         {{0x10, 1, 2, "A\tB\rC\nD", "标题\t一\r\n二\n"}},
         Header + "10\t1\t2\tA B C D\t标题 一  二 \n"},
        {"empty title", {{0x10, 1, 2, "Edit", ""}}, Header + "10\t1\t2\tEdit\t\n"},
        {"records the reader would refuse are left out",
         {{0, 1, 2, "C", "no window"},
          {0x11, 0, 2, "C", "no process"},
          {0x12, 1, 0, "C", "no thread"},
          {0x13, 1, 2, "", "no class"},
          {0x14, 1, 2, std::string(HiddenWindowsFileLineMax - 8, 'c'), "class leaves no room"},
          {0x15, 1, 2, "C", "kept"}},
         Header + "15\t1\t2\tC\tkept\n"},
        {"a class that leaves the title no room",
         {{0x1, 2, 3, std::string(HiddenWindowsFileLineMax - 8, 'c'), "cut"}},
         Header + "1\t2\t3\t" + std::string(HiddenWindowsFileLineMax - 8, 'c') + "\t\n"},
        {"title cut before a two-byte character that does not fit",
         {{0x1, 2, 3, "C", repeated("汉", 600)}},
         Header + "1\t2\t3\tC\t" + repeated("汉", titleRoom / 2) + "\n"},
        {"title cut to fill the line exactly",
         {{0x1, 2, 3, "C", "a" + repeated("汉", 600)}},
         Header + "1\t2\t3\tC\ta" + repeated("汉", titleRoom / 2) + "\n"},
        {"at most the list's capacity", full, fullFile},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatted(recordsOf(c.entries)), c.expected) << c.name;
    }
}

// Writes a full list and reads it back. Threads above 4,000,000,000 exercise the unsigned 32-bit
// range. Even entries have empty titles, and odd ones have titles far longer than a line allows,
// so those come back cut.
TEST(HiddenWindowsFileWriting, ReadsBackAsWritten) {
    std::vector<Entry> entries;
    for (std::uint32_t i = 1; i <= HiddenWindowsFileEntriesMax; ++i) {
        entries.push_back({0x10000 * i, i, 4000000000U + i, "Class" + std::to_string(i),
                           i % 2 == 0 ? "" : std::to_string(i) + repeated("汉字", 300)});
    }
    const std::string file = formatted(recordsOf(entries));
    const HiddenWindowRecords back = readHiddenWindowsFile(file.data(), file.size());
    // ASSERT rather than EXPECT, since the loop indexes entries by the count read back.
    ASSERT_EQ(back.count, entries.size());
    for (std::size_t i = 0; i < back.count; ++i) {
        const HiddenWindowRecord& record = back.entries[i];
        const Entry& entry = entries[i];
        EXPECT_EQ(static_cast<std::uintptr_t>(record.window), entry.window);
        EXPECT_EQ(record.processId, entry.process);
        EXPECT_EQ(record.threadId, entry.thread);
        // get() is called without an absent check: the reader refuses lines with an empty class,
        // so each record read back has one.
        EXPECT_STREQ(record.className.get(), entry.className.c_str());
        // The title as far as its line had room for it.
        const std::string title = record.title.absent() ? "" : record.title.get();
        EXPECT_EQ(title, entry.title.substr(0, title.size())) << i;
        // Each written title starts with its index digits, so even a cut title is non-empty. This
        // rules out a cut that drops the whole title, which the prefix check alone would accept.
        EXPECT_EQ(title.empty(), entry.title.empty()) << i;
    }
}

// ------------------------------------------------------------------ reading

TEST(HiddenWindowsFileReading, ReadsTheWellFormedLinesOfAFileOfItsOwn) {
    const std::string good = "1a2b\t1234\t5678\tNotepad\t无标题 - 记事本\n";
    const std::string second = "30e04\t77\t78\t#32770\t\n";
    const std::vector<std::string> both = {"#1a2b 1234 5678 [Notepad] [无标题 - 记事本]", "#30e04 77 78 [#32770] []"};
    // A file of exactly HiddenWindowsFileEntriesMax lines reads whole. thirtyThree adds one more
    // complete line, and the table expects that file to give no records at all rather than its
    // first lines.
    std::string thirtyTwo = Header;
    std::vector<std::string> thirtyTwoRead;
    for (std::size_t i = 1; i <= HiddenWindowsFileEntriesMax; ++i) {
        thirtyTwo += lowerHex(i) + "\t1\t2\tC\t\n";
        thirtyTwoRead.push_back("#" + lowerHex(i) + " 1 2 [C] []");
    }
    const std::string thirtyThree = thirtyTwo + "ff\t1\t2\tC\t\n";
    // A file of exactly the largest size, and one byte more: the padding line is too long to read.
    const std::string padStart = Header + good;
    // The x line has no tabs, so it is refused while the good line before it is kept. Adding one
    // byte more, in the next case, makes the whole file give nothing.
    const std::string padded = padStart + std::string(HiddenWindowsFileSizeMax - padStart.size() - 1, 'x') + "\n";

    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> expected;
    };
    // The header must end in a line feed, and a CRLF ending counts. A torn final line without its
    // line feed is dropped without spoiling the file, even after a full list, while a complete
    // extra line refuses the whole file. Empty lines, with or without a CR, are skipped.
    const Case cases[] = {
        {"two windows", Header + good + second, both},
        {"saved with CRLF",
         "Tavik hidden windows 1\r\n1a2b\t1234\t5678\tNotepad\t无标题 - 记事本\r\n30e04\t77\t78\t#32770\t\r\n", both},
        {"largest numbers",
         Header + "ffffffffffffffff\t4294967295\t1\tClass\t标题 a\n",
         {"#ffffffffffffffff 4294967295 1 [Class] [标题 a]"}},
        {"only the header", Header, {}},
        {"empty", "", {}},
        {"another version", "Tavik hidden windows 2\n" + good, {}},
        {"header in other case", "tavik hidden windows 1\n" + good, {}},
        {"header with a trailing space", "Tavik hidden windows 1 \n" + good, {}},
        {"header without its line feed", "Tavik hidden windows 1", {}},
        {"garbage", std::string("\177ELF\2\1\1\0\0\n\t\t\t\t\n", 15), {}},
        {"the largest size", padded, {both[0]}},
        {"larger than the largest size", padded + "\n", {}},
        {"32 lines", thirtyTwo, thirtyTwoRead},
        {"33 lines", thirtyThree, {}},
        {"32 lines and a torn one", thirtyTwo + "ff\t1\t2\tC\t", thirtyTwoRead},
        {"the last line torn", Header + good + "30e04\t77\t78\t#32770\t", {both[0]}},
        {"an empty line", Header + "\n" + good + "\r\n", {both[0]}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.file), c.expected) << c.name;
    }
    // A null buffer with size zero is how a missing file is read: it gives no records.
    EXPECT_EQ(shown(readHiddenWindowsFile(nullptr, 0)), std::vector<std::string>{}) << "missing file";
}

TEST(HiddenWindowsFileReading, LeavesOutEachLineThatDoesNotParse) {
    struct Case {
        std::string line;  // without its line feed
        bool kept;
    };
    // The rules these cases pin: the handle is lower-case hex with no prefix or leading zero,
    // non-zero and no wider than a pointer; process and thread are plain decimal, non-zero, within
    // 32 bits, with no sign, space or leading zero; the class is non-empty; there are exactly five
    // fields; the title may hold spaces but no inner CR or NUL. A single CR before the line feed
    // is dropped and does not count toward HiddenWindowsFileLineMax: the last case is one byte
    // over the limit and still kept.
    const Case cases[] = {
        {"ffffffffffffffff\t4294967295\t4294967295\tC\tt", true},
        {"1a\t1\t2\tC\t", true},
        {"1a\t1\t2\tC\ta b  c", true},
        {"1A\t1\t2\tC\tt", false},  // upper-case hex
        {"0x1a\t1\t2\tC\tt", false},
        {"01a\t1\t2\tC\tt", false},                // leading zero
        {"0\t1\t2\tC\tt", false},                  // no window
        {"10000000000000000\t1\t2\tC\tt", false},  // more than a pointer
        {"1a\t0\t2\tC\tt", false},
        {"1a\t1\t0\tC\tt", false},
        {"1a\t01\t2\tC\tt", false},
        {"1a\t4294967296\t2\tC\tt", false},  // more than 32 bits
        {"1a\t1\t99999999999999999999999\tC\tt", false},
        {"1a\t-1\t2\tC\tt", false},
        {"1a\t+1\t2\tC\tt", false},
        {"1a\t 1\t2\tC\tt", false},
        {"1a\t1\t2a\tC\tt", false},
        {"1a\t1\t\tC\tt", false},
        {"1a\t1\t2\t\tt", false},      // no class name
        {"1a\t1\t2\tC", false},        // four fields
        {"1a\t1\t2\tC\tt\tu", false},  // six fields
        {"1a\t1\t2\tC\tt\t", false},
        {"1a\t1\t2\tC\tt\rt", false},  // a CR inside
        {"1a\t1\t2\tC\tt\r\r", false},
        {std::string("1a\t1\t2\tC\tt\0t", 12), false},
        {lineOfLength(1, HiddenWindowsFileLineMax).substr(0, HiddenWindowsFileLineMax - 1), true},
        {lineOfLength(1, HiddenWindowsFileLineMax + 1).substr(0, HiddenWindowsFileLineMax), false},
        {lineOfLength(1, HiddenWindowsFileLineMax).substr(0, HiddenWindowsFileLineMax - 1) + "\r", true},
    };
    const std::string before = "1\t2\t3\tBefore\t\n";
    const std::string after = "2\t2\t3\tAfter\t\n";
    for (const Case& c : cases) {
        // Each line sits between two good ones, so a refused line must neither take its neighbours
        // with it nor merge into them.
        const std::vector<std::string> result = read(Header + before + c.line + "\n" + after);
        // ASSERT ends the case on a wrong count before front() and back() are compared.
        ASSERT_EQ(result.size(), c.kept ? 3U : 2U) << c.line;
        EXPECT_EQ(result.front(), "#1 2 3 [Before] []");
        EXPECT_EQ(result.back(), "#2 2 3 [After] []");
    }
}

// ------------------------------------------------------------------ taking back

constexpr std::uint32_t OtherProcess = 0x200;
// The owner of every window addHidden makes; the "this program's own window" case uses FakeProcess
// and FakeGuiThread instead.
constexpr std::uint32_t OtherThread = 0x201;

// Another program's window, hidden.
Hwnd addHidden(FakePlatform& fake, const std::string& className) {
    // visible is left at FakeWindow's default, which the take-back cases treat as hidden; the
    // "visible again" case sets it to true.
    FakeWindow window;
    window.className = className;
    window.threadId = OtherThread;
    window.processId = OtherProcess;
    return fake.addWindow(window);
}

// The records `keepWindowsToTakeBack` keeps of `entries`, as the tests show them.
std::vector<std::string> kept(FakePlatform& fake, const std::vector<Entry>& entries) {
    // Fills the records directly, with no file in between, so entries must not exceed the array's
    // size. keepWindowsToTakeBack compacts the records in place and lowers count, and the loop
    // then checks that every slot past the new count holds absent texts.
    HiddenWindowRecords records;
    for (const Entry& entry : entries) {
        records.entries[records.count++] = recordOf(entry);
    }
    keepWindowsToTakeBack(fake, records, FakeProcess);
    for (std::size_t i = records.count; i < records.entries.size(); ++i) {
        EXPECT_TRUE(records.entries[i].className.absent() && records.entries[i].title.absent())
            << "a dropped record is released";
    }
    return shown(records);
}

// Only the window's owner, visibility and class are asked: nothing is sent.
void expectOnlyQueries(const FakePlatform& fake) {
    // rfind(prefix, 0) == 0 is a starts-with test; any call that is not one of the three queries
    // fails the check.
    for (const std::string& call : fake.calls()) {
        EXPECT_TRUE(call.rfind("GetWindowThreadProcessId(", 0) == 0 || call.rfind("IsWindowVisible(", 0) == 0 ||
                    call.rfind("GetClassName(", 0) == 0)
            << call;
    }
}

TEST(TakeBack, TakesBackOnlyTheSameHiddenWindowOfAnotherProgram) {
    struct Case {
        const char* name;
        std::string recordClass;
        std::uint32_t recordProcess;
        std::uint32_t recordThread;
        std::function<void(FakeWindow&)> change;
        bool taken;
    };
    const auto none = [](FakeWindow&) {};
    // Class names compare without case only for single-byte letters. The second byte of a two-byte
    // character is compared exactly, while a letter after such a character is still folded.
    const Case cases[] = {
        {"the same window", "Notepad", OtherProcess, OtherThread, none, true},
        {"class name in other case", "NOTEPAD", OtherProcess, OtherThread, none, true},
        {"handle reused by another thread", "Notepad", OtherProcess, OtherThread,
         [](FakeWindow& w) { w.threadId = 0x301; }, false},
        {"handle reused by another process", "Notepad", OtherProcess, OtherThread,
         [](FakeWindow& w) { w.processId = 0x300; }, false},
        {"handle reused with another class", "Notepad", OtherProcess, OtherThread,
         [](FakeWindow& w) { w.className = "Notepad2"; }, false},
        {"visible again", "Notepad", OtherProcess, OtherThread, [](FakeWindow& w) { w.visible = true; }, false},
        {"gone", "Notepad", OtherProcess, OtherThread, [](FakeWindow& w) { w.destroyed = true; }, false},
        {"gone, recorded with no thread", "Notepad", 0, 0, [](FakeWindow& w) { w.destroyed = true; }, false},
        {"this program's own window", "Notepad", FakeProcess, FakeGuiThread,
         [](FakeWindow& w) {
             w.processId = FakeProcess;
             w.threadId = FakeGuiThread;
         },
         false},
        // 0x81 0x41 and 0x81 0x61 are two characters: their second bytes are no letters.
        {"two-byte class names differing in a second byte", "\x81\x41", OtherProcess, OtherThread,
         [](FakeWindow& w) { w.className = "\x81\x61"; }, false},
        {"the same two-byte character, then a letter in other case", "\x81\x41x", OtherProcess, OtherThread,
         [](FakeWindow& w) { w.className = "\x81\x41X"; }, true},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        const Hwnd window = addHidden(fake, "Notepad");
        // The change is made to the live window after it was added, so the record still holds what
        // was true at the hide.
        c.change(fake.window(window));
        const Entry entry{static_cast<std::uintptr_t>(window), c.recordProcess, c.recordThread, c.recordClass, "标题"};
        const std::vector<std::string> expected = {"#" + lowerHex(entry.window) + " " + std::to_string(entry.process) +
                                                   " " + std::to_string(entry.thread) + " [" + c.recordClass +
                                                   "] [标题]"};
        // The kept record is the one given, including its recorded class spelling: the "NOTEPAD"
        // case keeps "NOTEPAD" though the window's class is "Notepad".
        EXPECT_EQ(kept(fake, {entry}), c.taken ? expected : std::vector<std::string>{}) << c.name;
        expectOnlyQueries(fake);
    }
}

TEST(TakeBack, KeepsTheTakenInOrderAndEachHandleOnce) {
    FakePlatform fake;
    const auto first = static_cast<std::uintptr_t>(addHidden(fake, "Notepad"));
    const auto visible = static_cast<std::uintptr_t>(addHidden(fake, "Notepad"));
    fake.window(static_cast<Hwnd>(visible)).visible = true;
    const auto second = static_cast<std::uintptr_t>(addHidden(fake, "Edit"));
    // Traced: second's "Other" record is dropped for its class, first's "一" is kept, visible's is
    // dropped as visible, and first's "again" is dropped as a repeat. Second's "三" is kept even
    // though an earlier record of the same handle failed, and "twice" is dropped as a repeat. The
    // result keeps the input order.
    const std::vector<std::string> result = kept(fake, {
                                                           {second, OtherProcess, OtherThread, "Other", "reused"},
                                                           {first, OtherProcess, OtherThread, "Notepad", "一"},
                                                           {visible, OtherProcess, OtherThread, "Notepad", "二"},
                                                           {first, OtherProcess, OtherThread, "Notepad", "again"},
                                                           {second, OtherProcess, OtherThread, "Edit", "三"},
                                                           {second, OtherProcess, OtherThread, "Edit", "twice"},
                                                       });
    const std::string ids = " " + std::to_string(OtherProcess) + " " + std::to_string(OtherThread);
    EXPECT_EQ(result, (std::vector<std::string>{"#" + lowerHex(first) + ids + " [Notepad] [一]",
                                                "#" + lowerHex(second) + ids + " [Edit] [三]"}));
    expectOnlyQueries(fake);
}

}  // namespace
