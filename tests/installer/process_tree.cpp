/*
 * Starts a command line inside a job object and follows the processes of that job until none is
 * left. The constructor sets processId_ only when the first process is in the job, and both waits
 * return false without it. Each look of waitForAll first takes handles to processes not met before
 * and then asks the job how many still run; the exit codes are read from those handles at the end.
 */
#include "tests/installer/process_tree.h"

#include "tests/support/waiting.h"

namespace {
constexpr DWORD kMostProcessesListed = 64;
} // namespace

ProcessTree::ProcessTree(const std::string& commandLine) {
    // Every process started from the first one belongs to the job too.
    job_ = CreateJobObjectA(nullptr, nullptr);
    if (job_ == nullptr)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    // CreateProcessA takes the command line as a non-const, zero-terminated buffer, hence the
    // copy.
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // Suspended until it is in the job, so nothing it starts can escape.
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &info))
        return;
    if (AssignProcessToJobObject(job_, info.hProcess)) {
        processId_ = info.dwProcessId;
        known_.insert(info.dwProcessId);
        processes_.push_back(info.hProcess);
        ResumeThread(info.hThread);
    } else {
        // Still suspended and outside the job, so closing the job would not end it.
        TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hProcess);
    }
    CloseHandle(info.hThread);
}

ProcessTree::~ProcessTree() {
    for (HANDLE process : processes_)
        CloseHandle(process);
    // Closing the last handle to the job ends what still runs in it, by the limit set in the
    // constructor.
    if (job_)
        CloseHandle(job_);
}

bool ProcessTree::waitForAll(DWORD timeoutMs, DWORD& exitCode) {
    if (!started())
        return false;
    long active = -1;
    const bool ended = waitUntil(
        [&] {
            noteNewProcesses();
            active = activeProcesses();
            return active <= 0; // a failed query ends the wait too
        },
        timeoutMs);
    // A failed count leaves active at -1, which ends the wait but does not pass for an empty job.
    if (!ended || active != 0)
        return false;
    exitCode = 0;
    for (HANDLE process : processes_) {
        DWORD code = 0;
        if (!GetExitCodeProcess(process, &code))
            return false;
        // Goes in the order the processes were noted: codes 0, 3, 5 give 3.
        if (exitCode == 0)
            exitCode = code;
    }
    return true;
}

bool ProcessTree::waitForFirst(DWORD timeoutMs, DWORD& exitCode) {
    // started() comes first because processes_ is empty without it; the front entry is the process
    // the constructor made.
    if (!started() || WaitForSingleObject(processes_.front(), timeoutMs) != WAIT_OBJECT_0)
        return false;
    return GetExitCodeProcess(processes_.front(), &exitCode) != 0;
}

std::string ProcessTree::stillRunning() const {
    std::string names;
    for (HANDLE process : processes_) {
        // A timeout of 0 only asks: WAIT_TIMEOUT means the process has not ended.
        if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT)
            continue;
        char path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (!QueryFullProcessImageNameA(process, 0, path, &size))
            lstrcpyA(path, "(unnamed)");
        names += names.empty() ? path : std::string(", ") + path;
    }
    return names.empty() ? "none" : names;
}

long ProcessTree::activeProcesses() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof(accounting), nullptr))
        return -1;
    return static_cast<long>(accounting.ActiveProcesses);
}

void ProcessTree::noteNewProcesses() {
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        // The list type already holds one id, so 1 + 63 makes room for 64.
        ULONG_PTR more[kMostProcessesListed - 1];
    } ids = {};
    ids.list.NumberOfAssignedProcesses = kMostProcessesListed;
    if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr))
        return;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
        const DWORD id = static_cast<DWORD>(ids.list.ProcessIdList[i]);
        // The handle kept open for a noted process keeps its id from being reused, so a known id
        // is not a newcomer.
        if (known_.count(id))
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
        if (process) {
            // Noted only once opened, so a failed open is tried again on the next call.
            known_.insert(id);
            processes_.push_back(process);
        }
    }
}
