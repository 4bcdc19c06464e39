// The multisample count of each pixel format, as the driver tells it. A PIXELFORMATDESCRIPTOR
// cannot describe multisampling, so formats that differ only in it look alike to the search;
// the driver's WGL_ARB_pixel_format extension tells them apart.
#pragma once

#include <windows.h>

#include <vector>

#include "glwindow/pixel_format.h"

// The samples of the device's formats (0 for a format without sample buffers), asked of the
// driver one format at a time. Asking needs a current context, which a window of the device
// cannot lend (its pixel format can be set only once): the first question makes a short-lived
// context on a hidden window of its own, which lives as long as the source. 0 for every format
// when the driver does not offer the extension or that context cannot be made.
SampleCount formatSamplesOf(HDC deviceContext);

// The samples of every format of the display, asked of the driver on a thread of its own from
// construction on, so that the asking (a hidden window and a context of its own) overlaps what
// the caller does meanwhile. Asked on the calling thread when no thread can be started.
class SampleSurvey {
public:
    SampleSurvey();
    ~SampleSurvey(); // waits for the thread
    SampleSurvey(const SampleSurvey&) = delete;
    SampleSurvey& operator=(const SampleSurvey&) = delete;

    // The counts of formats 1 to the last the display describes (0 for every format where
    // formatSamplesOf gives 0); empty when the display describes none or no context could be
    // made for asking. Waits for the thread.
    std::vector<int> counts();

private:
    static DWORD WINAPI surveyOnThread(void* survey);
    void survey();
    void finish();

    HANDLE thread_ = nullptr;
    bool finished_ = false;
    std::vector<int> counts_;
};
