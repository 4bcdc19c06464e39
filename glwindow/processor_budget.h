// The throttle's account of the whole process's processor time (every thread, a driver's
// rendering workers included) against the share of one processor that the setting allows.
// Where a driver draws on threads of its own, a frame's wall time on the window's thread says
// little about what the process spends; the account holds the share there as well.
#pragma once

// The two clocks the account reads, both in milliseconds: wall time and the processor time of
// every thread of the process so far.
struct ProcessClocks {
    double wallMs;
    double processorMs;
};

// What the process spent against what its share allowed, carried from frame to frame. The
// process clock is coarse (10 ms steps under Wine, a clock tick on Windows), so a single frame
// is never judged alone: the account runs from the first frame's end on, an overspend is paid back
// by waiting, and of an allowance left unspent (while the minimum frame period or a single-threaded
// frame's own wait decides) a little more than one clock step's worth is kept, which absorbs the
// clock's steps without letting the process save up for a burst.
class ProcessorBudget {
public:
    // Charges the processor time used since the last charge against share (above 0, below 1)
    // times the wall time that passed, and returns the milliseconds to wait that bring the
    // process back within its share. The first charge only starts the account and asks no wait.
    double waitAfterFrame(const ProcessClocks& now, double share);
    // Forgets the account: the next charge starts it again.
    void reset() { started_ = false; }

private:
    bool started_ = false;
    ProcessClocks last_ = {0.0, 0.0};
    // Processor time used beyond the allowance; negative while some allowance is left.
    double overspentMs_ = 0.0;
};

// The processor time of every thread of the calling process, in milliseconds; 0 when the system
// does not tell.
double processorMilliseconds();
