#include "tools/bench/bench_clock.h"

#include <cstdlib>
#include <string>

namespace {

// The Linux kernel's folder of this process's threads, as Wine shows the Unix root (empty where
// the environment does not name the process), and the id of the thread that runs the program's
// main function: the process's first, whose id is the process's. The process's Unix id comes
// from the environment (scripts/bench.sh sets it): "self" in a path would be Wine's server
// process, which opens files for it.
struct KernelThreads {
    std::string folder;
    std::string ownThread;
};

KernelThreads kernelThreadsOfThisProcess() {
    const char* unixId = std::getenv("QUELLMARA_UNIX_PID");
    if (unixId == nullptr || *unixId == '\0')
        return KernelThreads{};
    return KernelThreads{std::string("Z:\\proc\\") + unixId + "\\task\\", unixId};
}

// A thread's run time in nanoseconds, the first number of its schedstat; 0 for a thread that
// ended since the folder was listed.
unsigned long long threadRunNanoseconds(const std::string& folder, const std::string& thread) {
    const std::string path = folder + thread + "\\schedstat";
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    char text[96] = {};
    DWORD read = 0;
    const bool ok = ReadFile(file, text, sizeof text - 1, &read, nullptr) != FALSE && read > 0;
    CloseHandle(file);
    return ok ? std::strtoull(text, nullptr, 10) : 0;
}

// The run time of every thread of this process in nanoseconds; false where the kernel's counts
// cannot be read. A thread that ended takes its time with it; none end while the benchmark's
// frames are timed. Reading costs this thread time: a span's start reads this thread last and
// its end reads it first, so that the reading falls outside the span.
bool kernelRunNanoseconds(SpanEdge edge, unsigned long long& sum) {
    static const KernelThreads threads = kernelThreadsOfThisProcess();
    const std::string& folder = threads.folder;
    const std::string& ownThread = threads.ownThread;
    if (folder.empty())
        return false;
    sum = edge == SpanEdge::End ? threadRunNanoseconds(folder, ownThread) : 0;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (entry.cFileName[0] != '.' && entry.cFileName != ownThread)
            sum += threadRunNanoseconds(folder, entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    if (edge == SpanEdge::Start)
        sum += threadRunNanoseconds(folder, ownThread);
    return sum > 0;
}

bool kernelCountsReadable() {
    static const bool readable = [] {
        unsigned long long unused = 0;
        return kernelRunNanoseconds(SpanEdge::End, unused);
    }();
    return readable;
}

} // namespace

double processCpuSeconds(SpanEdge edge) {
    if (!kernelCountsReadable())
        return processorMilliseconds() / 1000.0;
    unsigned long long nanoseconds = 0;
    kernelRunNanoseconds(edge, nanoseconds);
    return static_cast<double>(nanoseconds) / 1e9;
}

const char* processClockName() {
    return kernelCountsReadable() ? "the kernel's run time of each thread, in nanoseconds"
                                  : "the process times, in the system's steps";
}
