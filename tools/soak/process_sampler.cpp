// Prints, as one line of name=value pairs, what Windows reports about one running process found
// by its file name: handles, GDI and USER objects, threads, processor time and memory. A value the
// system refuses is printed as "-". The soak command runs it once per sample.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int exitUsage = 1;
constexpr int exitNotFound = 2;
constexpr int exitAmbiguous = 3;
constexpr ULONGLONG fileTimeUnitsPerMs = 10000; // FILETIME counts 100 ns units

struct Found {
    DWORD processId = 0;
    DWORD threads = 0;
    int matches = 0;
};

// Toolhelp gives every process of the session with its file name and its thread count.
Found findProcess(const char* fileName) {
    Found found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, fileName) != 0)
            continue;
        ++found.matches;
        found.processId = entry.th32ProcessID;
        found.threads = entry.cntThreads;
    }
    CloseHandle(snapshot);
    return found;
}

// The system's list of every open handle (information class 64 of NtQuerySystemInformation), in
// the layout the system gives it; the SDK headers do not declare it.
constexpr ULONG extendedHandleInformation = 64;
constexpr LONG statusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr size_t initialHandleListBytes = 64 * 1024; // doubled until the list fits
struct HandleEntry {
    PVOID object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG handleAttributes;
    ULONG reserved;
};
struct HandleList {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};
using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

// Counts the process's entries in the system's handle list. Wine 8 answers GetProcessHandleCount
// with 0 for every process, but lists every handle here.
std::string listedHandles(DWORD processId) {
    auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr)
        return "-";
    std::vector<char> buffer(initialHandleListBytes);
    LONG status;
    ULONG needed = 0;
    while ((status = query(extendedHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &needed)) == statusInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status < 0)
        return "-";
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    ULONG_PTR count = 0;
    for (ULONG_PTR i = 0; i < list->count; ++i)
        count += list->entries[i].processId == processId ? 1 : 0;
    return std::to_string(count);
}

ULONGLONG milliseconds(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return value.QuadPart / fileTimeUnitsPerMs;
}

// GetGuiResources reports a failure only through the last error, since 0 is a valid count.
std::string guiObjects(HANDLE process, DWORD kind) {
    SetLastError(ERROR_SUCCESS);
    const DWORD count = GetGuiResources(process, kind);
    if (count == 0 && GetLastError() != ERROR_SUCCESS)
        return "-";
    return std::to_string(count);
}

std::string handleCount(HANDLE process) {
    DWORD count = 0;
    return GetProcessHandleCount(process, &count) ? std::to_string(count) : "-";
}

std::string processTimes(HANDLE process) {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return " user_ms=- kernel_ms=-";
    return " user_ms=" + std::to_string(milliseconds(user)) +
           " kernel_ms=" + std::to_string(milliseconds(kernel));
}

std::string memoryCounters(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof(memory)))
        return " working_set_kb=- private_kb=-";
    return " working_set_kb=" + std::to_string(memory.WorkingSetSize / 1024) +
           " private_kb=" + std::to_string(memory.PrivateUsage / 1024);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: process_sampler FILE-NAME (for example quellmara.scr)\n");
        return exitUsage;
    }
    const Found found = findProcess(argv[1]);
    if (found.matches == 0) {
        std::fprintf(stderr, "process_sampler: no process %s\n", argv[1]);
        return exitNotFound;
    }
    if (found.matches > 1) {
        std::fprintf(stderr, "process_sampler: %d processes %s\n", found.matches, argv[1]);
        return exitAmbiguous;
    }
    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, found.processId);
    if (process == nullptr) {
        std::fprintf(stderr, "process_sampler: cannot open process %lu\n", found.processId);
        return exitNotFound;
    }
    const std::string line =
        "pid=" + std::to_string(found.processId) + " handles=" + listedHandles(found.processId) +
        " handle_count=" + handleCount(process) + " gdi=" + guiObjects(process, GR_GDIOBJECTS) +
        " user=" + guiObjects(process, GR_USEROBJECTS) +
        " threads=" + std::to_string(found.threads) + processTimes(process) +
        memoryCounters(process);
    std::printf("%s\n", line.c_str());
    CloseHandle(process);
    return 0;
}
