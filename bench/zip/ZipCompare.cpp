// Side-by-side comparison of our ZIP layer with Info-ZIP on two data sets: 1000 files of 5 to
// 30 KB, and one large file (50 MB unless told). Every step runs as a child process so that
// its wall time, CPU time and peak resident memory (ru_maxrss from wait4) are its own. Each
// side packs with a password and unpacks its own archive; the median of several runs counts.
//
// The same program is the child for our side: "zip_compare pack ARCHIVE PASSWORD FOLDER" and
// "zip_compare unpack ARCHIVE PASSWORD FOLDER".

#include "platform/zip/ZipArchive.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "9C21E6A0-4B7D-4F13-A5E8-6D0C93F1B7A4";

// ---- our side, run as a child ---------------------------------------------------------

int PackFolder(const std::string& archivePath, const std::string& password, const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());

    CZipArchive archive;
    if (!archive.Open(archivePath, ZipOpenMode::Create))
        return 1;
    archive.SetPassword(password);
    for (const std::string& name : names)
        if (auto added = archive.AddNewFile(folder + "/" + name, name); !added) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), added.GetError().message.c_str());
            return 1;
        }
    return archive.Close() ? 0 : 1;
}

int UnpackArchive(const std::string& archivePath, const std::string& password, const std::string& folder)
{
    CZipArchive archive;
    if (auto opened = archive.Open(archivePath, ZipOpenMode::Open); !opened) {
        std::fprintf(stderr, "%s\n", opened.GetError().message.c_str());
        return 1;
    }
    archive.SetPassword(password);
    for (size_t i = 0; i < archive.GetCount(); ++i)
        if (auto extracted = archive.ExtractFile(i, folder); !extracted) {
            std::fprintf(stderr, "%s\n", extracted.GetError().message.c_str());
            return 1;
        }
    return archive.Close() ? 0 : 1;
}

// ---- the driver -------------------------------------------------------------------------

struct CMeasure {
    double wallMs = 0;
    double cpuMs = 0;
    long maxRssKib = 0;
    bool ok = false;
};

CMeasure RunChild(const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    CMeasure measure;
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) < 0)
        return measure;
    const auto end = std::chrono::steady_clock::now();
    measure.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    measure.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    measure.maxRssKib = usage.ru_maxrss;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

// Text that compresses like prose (about 3:1 with deflate), the same on every run.
void WriteText(const std::string& path, size_t size, uint32_t seed)
{
    static const std::array<const char*, 20> words = {
        "chapter", "exam", "answer", "the", "of", "unit", "section", "question", "passage", "book",
        "page", "number", "and", "with", "concept", "memo", "\xed\x95\x99\xec\x8a\xb5",
        "\xeb\xac\xb8\xec\xa0\x9c", "\n", "<p style=\"left\"/>"};
    std::ofstream out(path, std::ios::binary);
    std::string block;
    uint32_t state = seed * 2654435761u + 1;
    size_t written = 0;
    while (written < size) {
        block.clear();
        while (block.size() < 65536) {
            state = state * 1664525u + 1013904223u;
            block += words[(state >> 16) % words.size()];
            block += std::to_string(state % 997);
            block += ' ';
        }
        const size_t n = std::min(block.size(), size - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct CSide {
    std::vector<double> wall;
    std::vector<double> cpu;
    long maxRss = 0;
    bool ok = true;

    void Add(const CMeasure& m)
    {
        wall.push_back(m.wallMs);
        cpu.push_back(m.cpuMs);
        maxRss = std::max(maxRss, m.maxRssKib);
        ok &= m.ok;
    }
};

void PrintRow(const char* set, const char* step, const CSide& ours, const CSide& theirs)
{
    const double wallOurs = Median(ours.wall), wallTheirs = Median(theirs.wall);
    const double cpuOurs = Median(ours.cpu), cpuTheirs = Median(theirs.cpu);
    std::printf("%-6s %-7s %10.1f %10.1f %7.2fx %10.1f %10.1f %7.2fx %10ld %10ld %s\n", set, step, wallOurs,
                wallTheirs, wallTheirs > 0 ? wallOurs / wallTheirs : 0.0, cpuOurs, cpuTheirs,
                cpuTheirs > 0 ? cpuOurs / cpuTheirs : 0.0, ours.maxRss, theirs.maxRss,
                ours.ok && theirs.ok ? "" : "FAILED");
}

bool SameTree(const std::string& a, const std::string& b)
{
    for (const auto& entry : fs::recursive_directory_iterator(a)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path other = fs::path(b) / entry.path().lexically_relative(a);
        std::ifstream x(entry.path(), std::ios::binary), y(other, std::ios::binary);
        if (!y || !std::equal(std::istreambuf_iterator<char>(x), {}, std::istreambuf_iterator<char>(y), {}))
            return false;
    }
    return true;
}

int Compare(int runs, size_t largeMb, const std::string& root)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    fs::create_directories(root);

    struct CSet {
        const char* label;
        std::string source;
    };
    std::vector<CSet> sets = {{"small", root + "/small"}, {"large", root + "/large"}};
    if (!fs::exists(sets[0].source)) {
        fs::create_directories(sets[0].source);
        uint32_t state = 17;
        for (int i = 0; i < 1000; ++i) {
            state = state * 1664525u + 1013904223u;
            const size_t size = 5000 + (state >> 8) % 25001;
            char name[32];
            std::snprintf(name, sizeof name, "/item%04d.hwp", i);
            WriteText(sets[0].source + name, size, static_cast<uint32_t>(i));
        }
    }
    const std::string largeFile = sets[1].source + "/book.hwp";
    if (!fs::exists(largeFile) || fs::file_size(largeFile) != largeMb * 1000 * 1000) {
        fs::create_directories(sets[1].source);
        WriteText(largeFile, largeMb * 1000 * 1000, 99);
    }

    std::printf("%d runs per step, medians; times in ms; ratio = ours / Info-ZIP; maxrss in KiB\n", runs);
    std::printf("%-6s %-7s %10s %10s %8s %10s %10s %8s %10s %10s\n", "set", "step", "wall ours", "wall zip",
                "ratio", "cpu ours", "cpu zip", "ratio", "rss ours", "rss zip");
    bool allOk = true;
    for (const CSet& set : sets) {
        const std::string oursZip = root + "/" + set.label + "-ours.zip";
        const std::string theirsZip = root + "/" + set.label + "-infozip.zip";
        const std::string oursOut = root + "/" + set.label + "-ours-out";
        const std::string theirsOut = root + "/" + set.label + "-infozip-out";
        CSide packOurs, packTheirs, unpackOurs, unpackTheirs;
        // The first round only warms the page cache and is not counted.
        for (int run = -1; run < runs; ++run) {
            fs::remove(oursZip);
            fs::remove(theirsZip);
            const CMeasure a = RunChild({self, "pack", oursZip, kPassword, set.source}, "");
            const CMeasure b = RunChild({"zip", "-q", "-r", "-P", kPassword, theirsZip, "."}, set.source);
            fs::remove_all(oursOut);
            fs::remove_all(theirsOut);
            fs::create_directories(oursOut);
            fs::create_directories(theirsOut);
            const CMeasure c = RunChild({self, "unpack", oursZip, kPassword, oursOut}, "");
            const CMeasure d = RunChild({"unzip", "-q", "-o", "-P", kPassword, theirsZip, "-d", theirsOut}, "");
            if (run < 0)
                continue;
            packOurs.Add(a);
            packTheirs.Add(b);
            unpackOurs.Add(c);
            unpackTheirs.Add(d);
        }
        PrintRow(set.label, "pack", packOurs, packTheirs);
        PrintRow(set.label, "unpack", unpackOurs, unpackTheirs);
        const bool same = SameTree(set.source, oursOut) && SameTree(set.source, theirsOut);
        std::printf("%-6s archive bytes: ours %llu, Info-ZIP %llu; unpacked trees identical to the source: %s\n",
                    set.label, static_cast<unsigned long long>(fs::file_size(oursZip)),
                    static_cast<unsigned long long>(fs::file_size(theirsZip)), same ? "yes" : "NO");
        allOk &= same && packOurs.ok && packTheirs.ok && unpackOurs.ok && unpackTheirs.ok;
    }
    return allOk ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "pack") == 0)
        return PackFolder(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "unpack") == 0)
        return UnpackArchive(argv[2], argv[3], argv[4]);

    int runs = 5;
    size_t largeMb = 50;
    std::string folder = (fs::temp_directory_path() / "kestrin-zip-bench").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--large-mb") == 0)
            largeMb = static_cast<size_t>(std::max(1, std::atoi(argv[i + 1])));
        else if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[i + 1];
    }
    return Compare(runs, largeMb, folder);
}
