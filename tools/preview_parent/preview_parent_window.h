// The window of the stand-in display control panel (preview_parent.cpp), by which the tests find
// it among a process's windows.
#pragma once

namespace preview_parent {

constexpr const char* windowClass = "QuellmaraPreviewParent";
constexpr const char* windowTitle = "Screen saver preview";

} // namespace preview_parent
