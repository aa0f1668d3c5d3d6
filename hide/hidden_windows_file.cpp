/*
 * Keeps records of hidden windows in a small text file under the user's local application data
 * folder. The writer emits a header line, then one tab-separated line per record: the handle in
 * hexadecimal, the process and thread ids in decimal, the class name and the title. The reader
 * parses that same form back and drops any line that does not fit it. keepWindowsToTakeBack then
 * filters the parsed records against the live windows. HiddenWindowsFile connects these to disk:
 * locate must succeed first, and write replaces the file through a temporary name.
 */
#include "hide/hidden_windows_file.h"

#include <cstring>
#include <memory>
#include <utility>

#include "common/local_app_data.h"
#include "common/owned.h"

namespace {

// sizeof counts the header array's terminating NUL, hence the - 1.
constexpr std::size_t HeaderLength = sizeof HiddenWindowsFileHeader - 1;
constexpr std::size_t FieldCount = 5;
constexpr char FieldSeparator = '\t';
constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
// A number of the file: a handle in hexadecimal, an id in decimal.
constexpr std::size_t HexDigitsMax = sizeof(std::uintptr_t) * 2;
constexpr unsigned HexBase = 16;
constexpr unsigned DecimalBase = 10;
constexpr std::uint64_t IdMax = 0xFFFFFFFF;
// In code page 936 a byte from 0x81 to 0xFE opens a two-byte character when the byte
// after it can close one (from 0x40 up): no tab, line break or ASCII digit can.
constexpr unsigned char FirstLeadByte = 0x81;
constexpr unsigned char LastLeadByte = 0xFE;
constexpr unsigned char FirstTrailByte = 0x40;
constexpr unsigned char CaseBit = 0x20;
// Where the file lives, below the local application data folder, and the name it is
// written under before it is moved into place.
constexpr const char* FolderName = "\\Tavik";
constexpr const char* FileName = "\\hidden-windows";
constexpr const char* WritingSuffix = ".new";

// A lead byte counts as the start of a pair only when a trail byte follows within `length`; a lead
// byte at the very end counts as one byte.
std::size_t characterLength(const char* text, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const bool pair = lead >= FirstLeadByte && lead <= LastLeadByte && at + 1 < length &&
                      static_cast<unsigned char>(text[at + 1]) >= FirstTrailByte;
    return pair ? 2 : 1;
}

unsigned char foldedAscii(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte | CaseBit) : byte;
}

// Equal but for the case of ASCII letters; the bytes of a two-byte character are
// compared exactly, since a second byte may be an ASCII letter's.
bool sameClassName(const char* a, const char* b) {
    const std::size_t length = textLength(a);
    if (textLength(b) != length) {
        return false;
    }
    // The lengths are equal, so stepping by the characters of `a` keeps every read of `b` inside
    // its length.
    for (std::size_t at = 0; at < length;) {
        const std::size_t bytes = characterLength(a, at, length);
        if (bytes == 2
                ? std::memcmp(a + at, b + at, 2) != 0
                : foldedAscii(static_cast<unsigned char>(a[at])) != foldedAscii(static_cast<unsigned char>(b[at]))) {
            return false;
        }
        at += bytes;
    }
    return true;
}

// ---------------------------------------------------------------- writing

std::size_t formatHex(std::uintptr_t value, char* out) {
    char digits[HexDigitsMax];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value % HexBase];
        value /= HexBase;
    } while (value != 0);
    // The digits were produced lowest first, so they are copied out in reverse: 0x1a2b gives
    // "1a2b", with no leading zeros.
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    return count;
}

bool breaksLine(char byte) { return byte == FieldSeparator || byte == LineFeed || byte == CarriageReturn; }

// Whole characters of `text` that fit `room` bytes, each tab and line break as a space.
std::size_t writeField(const char* text, std::size_t room, char* out) {
    const std::size_t length = textLength(text);
    std::size_t at = 0;
    while (at < length) {
        const std::size_t bytes = characterLength(text, at, length);
        // A character that would cross `room` ends the field, so a two-byte character is never
        // split. With room 2, "a" followed by a two-byte character writes only "a" and returns 1.
        if (at + bytes > room) {
            break;
        }
        for (std::size_t i = at; i < at + bytes; ++i) {
            out[i] = breaksLine(text[i]) ? ' ' : text[i];
        }
        at += bytes;
    }
    return at;
}

// One record's line into `out` (room for HiddenWindowsFileLineMax bytes); 0 when the
// record is left out.
std::size_t formatLine(const HiddenWindowRecord& record, char* out) {
    // A zero handle or id would be written as "0", which parseNumber refuses, and an absent class
    // name would give an empty field, which parseLine refuses.
    if (record.window == Hwnd::none || record.processId == 0 || record.threadId == 0 || record.className.absent()) {
        return 0;
    }
    std::size_t at = formatHex(static_cast<std::uintptr_t>(record.window), out);
    out[at++] = FieldSeparator;
    at += formatDecimal(record.processId, out + at);
    out[at++] = FieldSeparator;
    at += formatDecimal(record.threadId, out + at);
    out[at++] = FieldSeparator;
    // The class name whole, then its tab and the line feed, must leave the title its room.
    const std::size_t classLength = textLength(record.className.get());
    // A class name that cannot fit whole leaves the record out rather than cutting it, since a
    // shorter name would no longer compare equal to the window's.
    if (at + classLength + 2 > HiddenWindowsFileLineMax) {
        return 0;
    }
    at += writeField(record.className.get(), classLength, out + at);
    out[at++] = FieldSeparator;
    // The title gets the room that is left after one byte is kept for the line feed, so a long
    // title is cut at a character boundary.
    at += writeField(record.title.get(), HiddenWindowsFileLineMax - 1 - at, out + at);
    out[at++] = LineFeed;
    return at;
}

// The file for `count` records, `recordAt(i)` the i-th.
template <typename RecordAt>
std::size_t formatFile(std::size_t count, char* out, RecordAt recordAt) {
    std::memcpy(out, HiddenWindowsFileHeader, HeaderLength);
    std::size_t at = HeaderLength;
    out[at++] = LineFeed;
    std::size_t lines = 0;
    // Only lines actually written count towards HiddenWindowsFileEntriesMax, so records that are
    // left out use none of the limit.
    for (std::size_t i = 0; i < count && lines < HiddenWindowsFileEntriesMax; ++i) {
        const std::size_t written = formatLine(recordAt(i), out + at);
        at += written;
        lines += written != 0 ? 1 : 0;
    }
    return at;
}

// ---------------------------------------------------------------- reading

// Digits only, the first not '0': the form the writer gives.
bool parseNumber(const char* digits, std::size_t length, unsigned base, std::uint64_t max, std::uint64_t& value) {
    // Refusing a leading '0' also refuses the value 0 itself.
    if (length == 0 || digits[0] == '0') {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = digits[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == HexBase && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a') + DecimalBase;
        } else {
            return false;
        }
        // This checks value * base + digit <= max before computing it. For decimal ids with max
        // 2^32-1, "4294967296" fails at its last digit: 429496729 > (4294967295 - 6) / 10.
        if (value > (max - digit) / base) {
            return false;
        }
        value = value * base + digit;
    }
    return true;
}

Text textOf(const char* bytes, std::size_t length) {
    if (length == 0) {
        return Text();
    }
    Text text = Text::allocate(length);
    std::memcpy(text.data(), bytes, length);
    return text;
}

struct Field {
    const char* bytes = nullptr;
    std::size_t length = 0;
};

// The line from `first` up to its line feed at `lineFeed`, into `record`.
bool parseLine(const char* first, const char* lineFeed, HiddenWindowRecord& record) {
    const char* last = lineFeed;
    // A CR before the line feed is dropped, so lines ending in CRLF read the same.
    if (last != first && last[-1] == CarriageReturn) {
        --last;
    }
    // The + 1 counts the line feed, so a line is accepted only within the same limit the writer
    // keeps.
    if (static_cast<std::size_t>(last - first) + 1 > HiddenWindowsFileLineMax) {
        return false;
    }
    Field fields[FieldCount];
    std::size_t count = 0;
    const char* start = first;
    for (const char* at = first;; ++at) {
        // A sixth field, which means one tab too many, refuses the line, and so does a NUL or a
        // stray CR inside it.
        if (at == last || *at == FieldSeparator) {
            if (count == FieldCount) {
                return false;
            }
            fields[count++] = Field{start, static_cast<std::size_t>(at - start)};
            if (at == last) {
                break;
            }
            start = at + 1;
        } else if (*at == CarriageReturn || *at == '\0') {
            return false;
        }
    }
    std::uint64_t window = 0;
    std::uint64_t process = 0;
    std::uint64_t thread = 0;
    // Only the class name must be non-empty; an empty title gives the absent text.
    if (count != FieldCount ||
        !parseNumber(fields[0].bytes, fields[0].length, HexBase, static_cast<std::uintptr_t>(-1), window) ||
        !parseNumber(fields[1].bytes, fields[1].length, DecimalBase, IdMax, process) ||
        !parseNumber(fields[2].bytes, fields[2].length, DecimalBase, IdMax, thread) || fields[3].length == 0) {
        return false;
    }
    record.window = static_cast<Hwnd>(window);
    record.processId = static_cast<std::uint32_t>(process);
    record.threadId = static_cast<std::uint32_t>(thread);
    record.className = textOf(fields[3].bytes, fields[3].length);
    record.title = textOf(fields[4].bytes, fields[4].length);
    return true;
}

std::size_t countLineFeeds(const char* bytes, std::size_t size) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        count += bytes[i] == LineFeed ? 1 : 0;
    }
    return count;
}

// ---------------------------------------------------------------- taking back

bool mayTakeBack(Platform& platform, const HiddenWindowRecord& record, std::uint32_t ownProcessId) {
    // A gone window answers thread 0, which no record may then match.
    if (record.window == Hwnd::none || record.threadId == 0 || record.processId == ownProcessId ||
        record.className.absent()) {
        return false;
    }
    std::uint32_t process = 0;
    // Both the thread and the process must still match the record and the window must be hidden,
    // so a handle now owned by another thread or process does not match.
    if (platform.getWindowThreadProcessId(record.window, process) != record.threadId || process != record.processId ||
        platform.isWindowVisible(record.window)) {
        return false;
    }
    // The class name is compared with ASCII case folded, and a class name that cannot be read
    // refuses the record.
    const Text className = Text::adopt(platform.getClassName(record.window));
    return !className.absent() && sameClassName(className.get(), record.className.get());
}

}  // namespace

// Both overloads share formatFile and differ only in how the i-th record is reached: through an
// array of pointers or directly.
std::size_t formatHiddenWindowsFile(const HiddenWindowRecord* const* records, std::size_t count, char* out) {
    return formatFile(count, out, [records](std::size_t i) -> const HiddenWindowRecord& { return *records[i]; });
}

std::size_t formatHiddenWindowsFile(const HiddenWindowRecord* records, std::size_t count, char* out) {
    return formatFile(count, out, [records](std::size_t i) -> const HiddenWindowRecord& { return records[i]; });
}

HiddenWindowRecords readHiddenWindowsFile(const char* bytes, std::size_t size) {
    HiddenWindowRecords records;
    if (bytes == nullptr || size > HiddenWindowsFileSizeMax) {
        return records;
    }
    const char* const end = bytes + size;
    const auto* headerEnd = static_cast<const char*>(std::memchr(bytes, LineFeed, size));
    if (headerEnd == nullptr) {
        return records;
    }
    // The header may also end in CRLF, and what precedes the line ending must equal
    // HiddenWindowsFileHeader exactly.
    const char* headerLast = headerEnd != bytes && headerEnd[-1] == CarriageReturn ? headerEnd - 1 : headerEnd;
    if (static_cast<std::size_t>(headerLast - bytes) != HeaderLength ||
        std::memcmp(bytes, HiddenWindowsFileHeader, HeaderLength) != 0) {
        return records;
    }
    const char* at = headerEnd + 1;
    // More lines than the list ever holds: not a file this program wrote.
    if (countLineFeeds(at, static_cast<std::size_t>(end - at)) > HiddenWindowsFileEntriesMax) {
        return records;
    }
    while (at != end) {
        const auto* lineFeed = static_cast<const char*>(std::memchr(at, LineFeed, static_cast<std::size_t>(end - at)));
        if (lineFeed == nullptr) {
            break;  // the last line of a torn write
        }
        HiddenWindowRecord record;
        if (parseLine(at, lineFeed, record)) {
            // Each stored record comes from its own line feed, and the number of line feeds was
            // checked against HiddenWindowsFileEntriesMax above.
            records.entries[records.count++] = std::move(record);
        }
        at = lineFeed + 1;
    }
    return records;
}

void keepWindowsToTakeBack(Platform& platform, HiddenWindowRecords& records, std::uint32_t ownProcessId) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.count; ++i) {
        HiddenWindowRecord& record = records.entries[i];
        bool taken = false;
        // The kept prefix holds the records already accepted, so when a later record repeats a
        // window handle the first one wins.
        for (std::size_t k = 0; k < kept; ++k) {
            taken = taken || records.entries[k].window == record.window;
        }
        if (!taken && mayTakeBack(platform, record, ownProcessId)) {
            // Moving down within the array keeps the order; the records at i and beyond are not
            // touched until the loop reaches them.
            if (kept != i) {
                records.entries[kept] = std::move(record);
            }
            ++kept;
        }
    }
    // Records past the kept count are reset, so their texts are freed and no stale entry remains.
    for (std::size_t i = kept; i < records.count; ++i) {
        records.entries[i] = HiddenWindowRecord();
    }
    records.count = kept;
}

// ---------------------------------------------------------------- on disk

bool HiddenWindowsFile::locate(Platform& platform) {
    const Text local = localAppDataFolder(platform);
    if (local.absent()) {
        return false;
    }
    // The folder is kept on its own because write creates it before every write.
    folder_ = concatTexts({local.get(), FolderName});
    path_ = concatTexts({folder_.get(), FileName});
    return true;
}

bool HiddenWindowsFile::read(Platform& platform, HiddenWindowRecords& records) const {
    std::size_t size = 0;
    const std::unique_ptr<char[]> bytes =
        path_.absent() ? nullptr : platform.readWholeFile(path_.get(), HiddenWindowsFileSizeMax, size);
    if (bytes == nullptr) {
        return false;
    }
    // Bytes that read but do not parse still return true, with fewer records or none.
    records = readHiddenWindowsFile(bytes.get(), size);
    return true;
}

void HiddenWindowsFile::write(Platform& platform, const HiddenWindowRecord* const* records, std::size_t count) const {
    // Writing no records removes the file rather than leaving one with only a header.
    if (count == 0) {
        remove(platform);
        return;
    }
    if (path_.absent()) {
        return;
    }
    const std::unique_ptr<char[]> bytes(new char[HiddenWindowsFileBytesMax]);
    const auto size = static_cast<std::uint32_t>(formatHiddenWindowsFile(records, count, bytes.get()));
    // Its result is not checked: a folder that is still missing shows up as the createFile failure
    // below.
    platform.createDirectory(folder_.get());
    const Text writing = concatTexts({path_.get(), WritingSuffix});
    bool written = false;
    {
        const OwnedFile file(platform, platform.createFile(writing.get(), win::GenericWrite, 0, false,
                                                           win::CreateAlways, win::FileAttributeNormal));
        if (!file.held()) {
            return;
        }
        written = platform.writeFile(file.get(), bytes.get(), size);
    }
    // Because the file is written under another name and then moved over the old one, a failed
    // write or move leaves the previous file in place, and the leftover is deleted.
    if (!written ||
        !platform.moveFileEx(writing.get(), path_.get(), win::MovefileReplaceExisting | win::MovefileWriteThrough)) {
        platform.deleteFile(writing.get());
    }
}

void HiddenWindowsFile::remove(Platform& platform) const {
    if (!path_.absent()) {
        platform.deleteFile(path_.get());
    }
}
