// Unpacking a generated 50 MB archive of mixed files: our extractor against "unzip -o -qq".
// The archive is made at start-up with the system "zip" command in a temporary folder.
// Also the cleaning of hostile entry names, which once grew with the square of their length.
#include "update/Unzip.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// The process environment, passed to posix_spawnp so the spawned unzip runs with the same
// variables as the benchmark.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// root is the folder that mkdtemp made and archive is the zip inside it. root stays empty when
// mkdtemp fails, and main checks for that before removing anything. ok is true only when zip
// exited with status 0.
struct BenchArchive {
    std::string root;
    std::string archive;
    bool ok = false;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Draws words from a fixed list and separates them with spaces. About one word in twelve ends with
// a line break, and about one in seven is followed by a number below 100000. The reserve adds 32
// because the last word and number may run past size before the resize trims the text back to
// exactly size bytes.
std::string TextBytes(std::mt19937& random, size_t size) {
    static const char* const words[] = {"keyboard", "profile", "macro",  "lighting", "firmware",
                                        "layer",    "colour",  "effect", "update",   "device",
                                        "report",   "slot",    "value",  "speed",    "brightness"};
    std::string text;
    text.reserve(size + 32);
    while (text.size() < size) {
        text += words[random() % std::size(words)];
        text += (random() % 12 == 0) ? '\n' : ' ';
        if (random() % 7 == 0) text += std::to_string(random() % 100000);
    }
    text.resize(size);
    return text;
}

// Each byte keeps the low 8 bits of a 32-bit mt19937 output, so zip cannot shrink these files.
std::string RandomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// About 50 MB of archive: incompressible binaries, compressible texts and many small files.
void MakeSourceTree(const fs::path& source) {
    // The fixed seed makes the tree, and so the archive, the same on every run.
    std::mt19937 random(1234);
    // Nine files of 3 << 20 bytes give 27 MiB that do not compress.
    for (int i = 0; i < 9; ++i)
        WriteFile(source / "bin" / ("blob" + std::to_string(i) + ".dat"), RandomBytes(random, 3 << 20));
    // Twenty-four texts of 2 << 20 bytes give 48 MiB of compressible text.
    for (int i = 0; i < 24; ++i)
        WriteFile(source / "doc" / ("text" + std::to_string(i) + ".txt"), TextBytes(random, 2 << 20));
    // There are 3000 small files spread over 40 folders, set0 to set39. Every third file is random
    // bytes, and sizes run from 1000 to 12999 bytes.
    for (int i = 0; i < 3000; ++i) {
        fs::path dir = source / "skins" / ("set" + std::to_string(i % 40));
        bool binary = i % 3 == 0;
        size_t size = 1000 + random() % 12000;
        WriteFile(dir / ("item" + std::to_string(i) + (binary ? ".png" : ".xml")),
                  binary ? RandomBytes(random, size) : TextBytes(random, size));
    }
}

const BenchArchive& Archive() {
    // The lambda runs once, on the first call. Every later call, including the cleanup in main,
    // gets the same result, even a failed one.
    static BenchArchive made = [] {
        BenchArchive result;
        std::string pattern = (fs::temp_directory_path() / "molvane-unzip-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return result;
        result.root = pattern;
        result.archive = result.root + "/mixed.zip";
        MakeSourceTree(result.root + "/source");
        // zip runs from inside the source folder, so the entries are stored relative to it. The
        // paths are in single quotes for the shell.
        std::string command = "cd '" + result.root + "/source' && zip -q -r '" + result.archive + "' .";
        result.ok = std::system(command.c_str()) == 0;
        // The source is removed whether or not zip succeeded, which leaves only the archive under
        // root.
        fs::remove_all(result.root + "/source");
        if (result.ok)
            std::printf("archive: %.1f MB\n", static_cast<double>(fs::file_size(result.archive)) / 1e6);
        return result;
    }();
    return made;
}

// Spawns unzip, found through PATH, with -o to overwrite without asking and -qq for silence.
// Returns true only when the child exited normally with status 0; a failed spawn gives false.
bool RunInfoZip(const std::string& archive, const std::string& folder) {
    const char* argv[] = {"unzip", "-o", "-qq", archive.c_str(), "-d", folder.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "unzip", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename Extract> void Measure(benchmark::State& state, Extract extract) {
    const BenchArchive& archive = Archive();
    if (!archive.ok) {
        state.SkipWithError("could not build the archive with zip");
        return;
    }
    std::string folder = archive.root + "/out";
    for (auto _ : state) {
        state.PauseTiming();
        // The output folder is deleted with timing paused, so each timed extraction starts from an
        // empty folder and the deletion cost is not measured.
        fs::remove_all(folder);
        state.ResumeTiming();
        if (!extract(archive.archive, folder)) {
            state.SkipWithError("extraction failed");
            return;
        }
    }
    // Counts the compressed archive size once per iteration, so both extractors report their rate
    // in bytes of archive per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(archive.archive)));
}

void BM_UnzipToFolder(benchmark::State& state) {
    Measure(state, [](const std::string& archive, const std::string& folder) {
        UnzipResult result = UnzipArchive(archive, folder);
        // An extraction counts as a success only when it is Done and no entry failed or was
        // refused.
        return result.status == UnzipStatus::Done && result.failed == 0 && result.refused == 0;
    });
}

void BM_InfoZipUnzip(benchmark::State& state) {
    Measure(state, RunInfoZip);
}

// A name of 64 KiB: a deep path, or a climb followed by slashes.
void BM_CleanHostileName(benchmark::State& state) {
    // For Arg 0, "d/" is repeated to 65536 bytes, which is 32768 levels. For Arg 1, "a/../" is
    // followed by 65536 slashes.
    std::string name;
    if (state.range(0) == 0) {
        while (name.size() < (64u << 10))
            name += "d/";
    } else {
        name = "a/../" + std::string(64u << 10, '/');
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanEntryName(name));
    state.SetLabel(state.range(0) == 0 ? "deep path" : "climb then slashes");
}

} // namespace

// Real time is used because the work of unzip happens in a child process, whose CPU time this
// process does not see.
BENCHMARK(BM_UnzipToFolder)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_InfoZipUnzip)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CleanHostileName)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Archive() returns the cached result here. root is empty only when mkdtemp failed, and then
    // there is nothing to remove.
    if (!Archive().root.empty()) fs::remove_all(Archive().root);
    return 0;
}
