// Extraction of ZIP entries: name checks, folder creation, stored copy or raw inflate, times.
#include "update/Unzip.h"

#include "platform/FileIo.h"

#include "update/ExtractionFolder.h"
#include "update/ZipBytes.h"
#include "update/ZipDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

// Both extraction buffers are allocated at these sizes once, in Extractor. EntryWriter fills them
// up to these constants without checking their length, so the buffer sizes and these constants
// must stay in step.
constexpr size_t kOutputBlock = 16384;
constexpr size_t kInputBlock = 65536;
// DOS attribute bits sit in the low byte of the external attributes, while UnixMode reads the Unix
// mode from the upper 16 bits.
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kDosReadOnly = 0x01;
// General-purpose flag bit 0. An entry with it set is counted as failed and is never written.
constexpr uint16_t kEncrypted = 0x0001;
// Only this method and kDeflated are extracted. Any other method makes a file entry Failed.
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kExtendedTimestamp = 0x5455; // "UT"

// Each value feeds exactly one counter of UnzipResult: extracted, failed or refused.
enum class EntryOutcome { Extracted, Failed, Refused };

// Repeats pread only when a signal interrupted it. A short count is returned as it is, so callers
// loop on the count and treat 0 (end of file) or -1 as failure.
ssize_t ReadAt(int fd, unsigned char* buffer, size_t size, uint64_t offset) {
    for (;;) {
        ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Archives not made on Unix usually leave these 16 bits at 0, so the type and permission checks
// built on them then see nothing.
uint32_t UnixMode(const ZipEntry& entry) {
    return entry.externalAttributes >> 16;
}

bool MadeOnUnix(const ZipEntry& entry) {
    int host = entry.versionMadeBy >> 8;
    return host == 3 || host == 19; // Unix, OS X
}

// Links and device nodes are refused: a link written now would redirect later entries.
bool IsSpecialFile(const ZipEntry& entry) {
    // A type of 0 means no Unix type was recorded, and such an entry passes as an ordinary one.
    uint32_t type = UnixMode(entry) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// Any one of three signs is enough: the DOS folder bit, a Unix directory type, or a name ending in
// a slash or backslash.
bool IsDirectory(const ZipEntry& entry) {
    const std::string& name = entry.name;
    return (entry.externalAttributes & kDosDirectory) != 0 || (UnixMode(entry) & S_IFMT) == S_IFDIR ||
           (!name.empty() && (name.back() == '/' || name.back() == '\\'));
}

// Permissions come from the Unix mode only when the archive was made on Unix and sets some of
// them. Masking with 0777 drops the setuid, setgid and sticky bits. Otherwise the DOS read-only
// bit chooses 0444 over 0644.
mode_t FileMode(const ZipEntry& entry) {
    if (MadeOnUnix(entry) && (UnixMode(entry) & 0777) != 0)
        return static_cast<mode_t>(UnixMode(entry) & 0777);
    return (entry.externalAttributes & kDosReadOnly) != 0 ? 0444 : 0644;
}

// The path below the target folder, or false when the name must not be used at all.
constexpr size_t kMaxEntryDepth = 32;

// A NUL, a drive letter or a leading separator refuses the name before cleaning. CleanEntryName
// then strips climbs. For example, "a/../../b" cleans to "../b", whose ".." part refuses it, while
// "docs/./setup.exe" gives {"docs", "setup.exe"}.
bool NameComponents(const std::string& name, std::vector<std::string>& components) {
    if (name.find('\0') != std::string::npos) return false;
    // An archive from a stranger has no business naming an absolute place; refuse instead of relocating it.
    bool driveLetter =
        name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    if (driveLetter || (!name.empty() && (name[0] == '/' || name[0] == '\\'))) return false;
    std::string cleaned = CleanEntryName(name);
    components.clear();
    size_t start = 0;
    // The bound is <=, so one more round runs after a trailing separator and yields an empty part,
    // which is skipped.
    while (start <= cleaned.size()) {
        size_t end = cleaned.find_first_of("/\\", start);
        if (end == std::string::npos) end = cleaned.size();
        std::string part = cleaned.substr(start, end - start);
        // A ".." survives cleaning at the very start or end ("../x", "x/.."), because
        // CleanEntryName removes only climbs with a separator on both sides.
        if (part == "..") return false;
        if (!part.empty() && part != ".") components.push_back(std::move(part));
        // Deeper paths are no update's layout, and each level costs a folder open per entry.
        if (components.size() > kMaxEntryDepth) return false;
        start = end + 1;
    }
    // A name made only of separators and dots, such as "./", leaves nothing and is refused.
    return !components.empty();
}

// Both stay empty when no source gives a time. accessed can only come from an extended timestamp
// field.
struct EntryTimes {
    std::optional<time_t> modified;
    std::optional<time_t> accessed;
};

// The "UT" extra field: a flags byte, then the modification, access and creation times that the
// flags announce, as signed 32-bit Unix seconds (the central copy holds at most the first).
EntryTimes ParseExtendedTimestamp(const std::string& extra) {
    EntryTimes times;
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    size_t pos = 0;
    // Walks the extra field block by block: a 2-byte id, a 2-byte size, then that many bytes. pos
    // never exceeds the size, so the subtraction cannot wrap.
    while (extra.size() - pos >= 4) {
        uint16_t id = ZipGet16(p + pos);
        size_t size = ZipGet16(p + pos + 2);
        pos += 4;
        // Comparing against the bytes left, rather than adding pos and size, cannot overflow. A
        // block running past the end stops the walk.
        if (size > extra.size() - pos) break;
        if (id == kExtendedTimestamp && size >= 1) {
            uint8_t flags = p[pos];
            size_t at = 1;
            // Each time is read only when its flag bit is set and the block is long enough to hold
            // it.
            if ((flags & 1) && at + 4 <= size) {
                times.modified = static_cast<int32_t>(ZipGet32(p + pos + at));
                at += 4;
            }
            // The access time sits at offset 5 after a modification time, but at offset 1 when
            // flag bit 0 is clear.
            if ((flags & 2) && at + 4 <= size) times.accessed = static_cast<int32_t>(ZipGet32(p + pos + at));
            // Only the first "UT" block is used, even when it holds no time.
            return times;
        }
        pos += size;
    }
    return times;
}

// The DOS date packs years since 1980, a month of 1 to 12 and a day. The time packs hours, minutes
// and seconds halved. tm_year counts from 1900 (+80) and tm_mon from 0 (-1). tm_isdst -1 lets
// mktime decide on daylight saving, and mktime normalizes out-of-range fields instead of rejecting
// them.
std::optional<time_t> DosTimeAsLocal(uint16_t date, uint16_t time) {
    struct tm fields {};
    fields.tm_year = ((date >> 9) & 0x7F) + 80;
    fields.tm_mon = ((date >> 5) & 0x0F) - 1;
    fields.tm_mday = date & 0x1F;
    fields.tm_hour = time >> 11;
    fields.tm_min = (time >> 5) & 0x3F;
    fields.tm_sec = (time & 0x1F) * 2;
    fields.tm_isdst = -1;
    time_t value = mktime(&fields);
    // mktime returns -1 on error. The file then keeps the time it was written.
    if (value == static_cast<time_t>(-1)) return std::nullopt;
    return value;
}

// The local "UT" field is tried first, then the central one, then the DOS time read as local time.
// A central parse replaces both times, so a local access time without a modification time is
// dropped.
void SetTimes(int fd, const ZipEntry& entry) {
    EntryTimes times = ParseExtendedTimestamp(entry.localExtra);
    if (!times.modified) times = ParseExtendedTimestamp(entry.centralExtra);
    if (!times.modified) times.modified = DosTimeAsLocal(entry.dosDate, entry.dosTime);
    if (!times.modified) return;
    struct timespec values[2]{};
    // Without an access time, both times are set to the modification time. tv_nsec stays 0.
    values[0].tv_sec = times.accessed.value_or(*times.modified);
    values[1].tv_sec = *times.modified;
    // The result is ignored, so a file whose times cannot be set still counts as extracted.
    futimens(fd, values);
}

// Writes one entry's data, checking it against the sizes and CRC the directory declares.
class EntryWriter {
public:
    // Keeps a reference to the entry, which must outlive the writer. A null stream means inflate
    // could not be set up, and every deflated entry then fails.
    EntryWriter(int archive, const ZipEntry& entry, int out, z_stream* stream)
        : m_archive(archive), m_entry(entry), m_out(out), m_stream(stream) {}

    // Success needs the method's loop to finish and the output's byte count and CRC-32 to match
    // the directory exactly. A stream that ends cleanly but short still fails here.
    bool Run(std::vector<unsigned char>& input, std::vector<unsigned char>& output) {
        bool ok = m_entry.method == kStored ? Copy(output) : Inflate(input, output);
        return ok && m_produced == m_entry.uncompressedSize && m_crc == m_entry.crc;
    }

private:
    // Counting before writing refuses output beyond the declared size before any of it reaches the
    // disk. The CRC is chained from call to call.
    bool Emit(const unsigned char* data, size_t size) {
        // Declared sizes can lie; what counts is what actually comes out.
        m_produced += size;
        if (m_produced > m_entry.uncompressedSize) return false;
        m_crc = crc32(m_crc, data, static_cast<uInt>(size));
        return WriteAll(m_out, data, size);
    }

    bool Copy(std::vector<unsigned char>& output) {
        // A stored entry must declare equal sizes. Otherwise copying the compressed size would
        // either be cut off by Emit or end short.
        if (m_entry.compressedSize != m_entry.uncompressedSize) return false;
        uint64_t offset = m_entry.dataOffset;
        uint64_t remaining = m_entry.compressedSize;
        while (remaining > 0) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kOutputBlock));
            ssize_t n = ReadAt(m_archive, output.data(), want, offset);
            // n of 0 means the file ended before the declared size, which fails the entry.
            if (n <= 0 || !Emit(output.data(), static_cast<size_t>(n))) return false;
            offset += static_cast<uint64_t>(n);
            remaining -= static_cast<uint64_t>(n);
        }
        return true;
    }

    bool Inflate(std::vector<unsigned char>& input, std::vector<unsigned char>& output) {
        // Resetting lets the one stream set up by Extractor serve every entry. Extractor
        // initialized it with negative window bits, which reads ZIP's headerless raw deflate data.
        if (!m_stream || inflateReset(m_stream) != Z_OK) return false;
        uint64_t offset = m_entry.dataOffset;
        uint64_t remaining = m_entry.compressedSize;
        // Setting avail_in to 0 forces a first read and discards any input left over from an
        // earlier entry.
        m_stream->avail_in = 0;
        for (;;) {
            // Input is refilled only after inflate has used up the previous block, and never past
            // the compressed size, so the next entry's bytes are never read.
            if (m_stream->avail_in == 0 && remaining > 0) {
                size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kInputBlock));
                ssize_t n = ReadAt(m_archive, input.data(), want, offset);
                if (n <= 0) return false;
                offset += static_cast<uint64_t>(n);
                remaining -= static_cast<uint64_t>(n);
                m_stream->next_in = input.data();
                m_stream->avail_in = static_cast<uInt>(n);
            }
            m_stream->next_out = output.data();
            m_stream->avail_out = kOutputBlock;
            int rc = inflate(m_stream, Z_NO_FLUSH);
            // All output is emitted after each call, so every call starts with the full buffer
            // free.
            size_t have = kOutputBlock - m_stream->avail_out;
            if (have > 0 && !Emit(output.data(), have)) return false;
            // The stream end is accepted even if compressed bytes remain unread. Run then judges
            // by size and CRC.
            if (rc == Z_STREAM_END) return true;
            bool starved = m_stream->avail_in == 0 && remaining == 0;
            // Z_BUF_ERROR only means no progress this round. It is fatal when all input is used
            // and nothing came out, which would otherwise loop forever on a cut-off stream.
            if ((rc != Z_OK && rc != Z_BUF_ERROR) || (starved && have == 0)) return false;
        }
    }

    int m_archive;
    const ZipEntry& m_entry;
    int m_out;
    z_stream* m_stream;
    uint64_t m_produced = 0;
    // 0 is crc32's starting value, so the chained result compares directly with the CRC-32 stored
    // in the archive.
    uint32_t m_crc = 0;
};

class Extractor {
public:
    // The buffers and the stream are set up once for all entries. If inflateInit2 fails, stored
    // entries still extract and deflated ones fail. -MAX_WBITS selects raw deflate.
    Extractor(int archive, ExtractionFolder& folder)
        : m_archive(archive), m_folder(folder), m_input(kInputBlock), m_output(kOutputBlock) {
        m_inflateReady = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    }
    // Only a stream that inflateInit2 accepted is ended.
    ~Extractor() {
        if (m_inflateReady) inflateEnd(&m_stream);
    }
    Extractor(const Extractor&) = delete;
    Extractor& operator=(const Extractor&) = delete;

    // Name and type checks come first, so a refused entry is never counted as failed. A folder
    // entry reads no data and so needs no valid local header.
    EntryOutcome Extract(const ZipEntry& entry) {
        if (!NameComponents(entry.name, m_components) || IsSpecialFile(entry)) return EntryOutcome::Refused;
        if (IsDirectory(entry))
            return m_folder.OpenFolder(m_components, m_components.size()) >= 0 ? EntryOutcome::Extracted
                                                                               : EntryOutcome::Failed;
        // A file entry needs a verified local header, because its data offset and local extra
        // field come from it.
        if (!entry.localHeaderOk || (entry.flags & kEncrypted) != 0 ||
            (entry.method != kStored && entry.method != kDeflated))
            return EntryOutcome::Failed;
        // NameComponents returned true, so m_components is not empty and size() - 1 cannot wrap.
        // The folder is opened with the leaf left out.
        int folder = m_folder.OpenFolder(m_components, m_components.size() - 1);
        if (folder < 0) return EntryOutcome::Failed;
        // The reference into m_components stays valid until the next Extract call refills the
        // vector.
        const std::string& leaf = m_components.back();
        int out = ExtractionFolder::CreateFile(folder, leaf, FileMode(entry));
        if (out < 0) return EntryOutcome::Failed;
        EntryWriter writer(m_archive, entry, out, m_inflateReady ? &m_stream : nullptr);
        bool ok = writer.Run(m_input, m_output);
        // Times are set through the still-open descriptor, and only for data that checked out.
        if (ok) SetTimes(out, entry);
        // A delayed write error may first show in close, so a failed close also fails the entry.
        ok = close(out) == 0 && ok;
        if (ok) return EntryOutcome::Extracted;
        // A damaged file could later be started as the installer; leave nothing of it.
        unlinkat(folder, leaf.c_str(), 0);
        return EntryOutcome::Failed;
    }

private:
    int m_archive;
    ExtractionFolder& m_folder;
    z_stream m_stream{};
    bool m_inflateReady = false;
    std::vector<unsigned char> m_input;
    std::vector<unsigned char> m_output;
    std::vector<std::string> m_components;
};

// Each directory status maps to the unzip status of the same name, and Ok becomes Done. The last
// return runs only for a value outside the enum.
UnzipStatus StatusOf(ZipDirectoryStatus status) {
    switch (status) {
    case ZipDirectoryStatus::Ok:
        return UnzipStatus::Done;
    case ZipDirectoryStatus::NotZip:
        return UnzipStatus::NotZip;
    case ZipDirectoryStatus::Zip64:
        return UnzipStatus::Zip64;
    case ZipDirectoryStatus::MultiDisk:
        return UnzipStatus::MultiDisk;
    case ZipDirectoryStatus::TooManyEntries:
        return UnzipStatus::TooManyEntries;
    case ZipDirectoryStatus::TooLarge:
        return UnzipStatus::TooLarge;
    case ZipDirectoryStatus::Overlapping:
        return UnzipStatus::Overlapping;
    }
    return UnzipStatus::NotZip;
}

} // namespace

// Trace of "a/../b/../c": the first climb is at 1, so start becomes 5. The next climb is found at
// 6, so start becomes 10. The round after that removes nothing and returns "c".
std::string CleanEntryName(const std::string& name) {
    // The name is dropped from the front only, so one offset replaces the copies, and the next climb,
    // once found, stays the next one until the offset passes it: a long name costs one pass, where
    // copying and searching again per step took minutes for a name of 64 KiB of slashes.
    const std::string_view text(name);
    auto isSlash = [&](size_t i) { return text[i] == '/' || text[i] == '\\'; };
    auto climbFrom = [&](size_t from) {
        for (size_t i = from; i + 4 <= text.size(); ++i)
            if (isSlash(i) && text[i + 1] == '.' && text[i + 2] == '.' && isSlash(i + 3)) return i;
        return std::string_view::npos;
    };
    size_t start = 0;
    size_t climb = climbFrom(0);
    for (;;) {
        const size_t before = start;
        // The drive is tested before the slash in each round, so "C:\x" loses both in one round.
        if (text.size() - start >= 2 && text[start + 1] == ':' &&
            std::isalpha(static_cast<unsigned char>(text[start])))
            start += 2;
        if (start < text.size() && isSlash(start)) ++start;
        // Dropping a drive or slash can move start past the climb found earlier, so the search
        // restarts. For example, "/../x" loses its slash, finds no further climb, and stays
        // "../x", which NameComponents refuses.
        if (climb != std::string_view::npos && climb < start) climb = climbFrom(start);
        if (climb != std::string_view::npos) {
            start = climb + 4;
            climb = climbFrom(start);
        }
        // Stops at the first round that removes nothing.
        if (start == before) return std::string(text.substr(start));
    }
}

// Works in three steps: read and check the whole directory, reject duplicate names, then open the
// folder and extract. Nothing is written when an earlier step fails. The descriptor stays open and
// belongs to the caller.
UnzipResult UnzipFromDescriptor(int archiveFd, const std::string& folder) {
    UnzipResult result;
    ZipDirectory directory;
    ZipDirectoryStatus status = directory.Read(archiveFd);
    if (status != ZipDirectoryStatus::Ok) {
        result.status = StatusOf(status);
        result.message = directory.Message();
        return result;
    }
    // Refused up front: extracting both would replace the first file, and a damaged second would
    // delete the good first one.
    std::set<std::string> names;
    std::vector<std::string> components;
    for (const ZipEntry& entry : directory.Entries()) {
        // Refused names and folder entries take no part here, so a folder listed twice is
        // accepted.
        if (!NameComponents(entry.name, components) || IsDirectory(entry)) continue;
        // Joining the cleaned parts with '/' makes "a\b", "a/b" and "./a//b" one key. The set
        // compares bytes, so "A" and "a" stay different.
        std::string path;
        for (const std::string& part : components)
            path += part + '/';
        if (!names.insert(path).second) {
            result.status = UnzipStatus::DuplicateNames;
            // Every key ends in '/', which the message drops.
            result.message = "two entries are named " + path.substr(0, path.size() - 1);
            return result;
        }
    }
    ExtractionFolder target;
    if (!target.Open(folder)) {
        result.status = UnzipStatus::BadFolder;
        result.message = "cannot open the target folder";
        return result;
    }
    Extractor extractor(archiveFd, target);
    // Every entry is tried, even after failures. The status stays Done, and only the counts show
    // what went wrong.
    for (const ZipEntry& entry : directory.Entries()) {
        switch (extractor.Extract(entry)) {
        case EntryOutcome::Extracted:
            ++result.extracted;
            break;
        case EntryOutcome::Failed:
            ++result.failed;
            break;
        case EntryOutcome::Refused:
            ++result.refused;
            break;
        }
    }
    return result;
}

UnzipResult UnzipArchive(const std::string& archive, const std::string& folder) {
    // O_CLOEXEC closes the archive descriptor in any program started through exec.
    int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        UnzipResult result;
        result.status = UnzipStatus::CannotOpen;
        result.message = "cannot open the archive";
        return result;
    }
    UnzipResult result = UnzipFromDescriptor(fd, folder);
    close(fd);
    return result;
}

// Entries that failed or were refused do not change the answer.
bool UnzipToFolder(const std::string& archive, const std::string& folder) {
    return UnzipArchive(archive, folder).status == UnzipStatus::Done;
}
