// A program started with every process it starts in turn, waited for as one: an NSIS uninstaller
// copies itself into the temporary folder, starts the copy and ends at once, so the end of the
// first process says little.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

class ProcessTree {
public:
    explicit ProcessTree(const std::string& commandLine);
    ~ProcessTree(); // ends whatever still runs
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    bool started() const { return processId_ != 0; }

    // True once every process of the tree has ended within timeoutMs; exitCode is then the
    // first code other than 0 among the processes seen, or 0.
    bool waitForAll(DWORD timeoutMs, DWORD& exitCode);

    // True once the first process, the one the command line started, has ended within
    // timeoutMs; exitCode is then its own code: what a caller that waits for it alone reads.
    bool waitForFirst(DWORD timeoutMs, DWORD& exitCode);

    // The file names of the processes seen that still run, for a failure's message.
    std::string stillRunning() const;

    // Takes note of the tree's processes that run now. waitForAll sees only those that still
    // run when it looks: a process started and ended before then (an uninstaller's copy of
    // itself, ended by its last page) must be noted while it runs for its exit code to count.
    void noteNewProcesses();

private:
    // The processes of the job that still run; -1 when the job cannot tell.
    long activeProcesses() const;

    HANDLE job_ = nullptr;
    DWORD processId_ = 0;
    std::vector<HANDLE> processes_; // kept open, so exit codes can be read after the end
    std::set<DWORD> known_;
};
