// The saver window's procedure and the host's default procedure behind the application's. A
// message of the saver window travels saverWindowProc -> appSaverProc -> saverProc ->
// defaultSaverProc -> DefWindowProcA, each stage able to answer it. Every rule that ends a
// full-screen saver on input posts WM_CLOSE; the close is carried out, or refused while the
// 95/98/Me saver password is not given, when it comes back through the same chain.
//
// Which stage answers which message ("-": nothing of its own):
//   message       saverWindowProc               BasicGLWindow::saverProc      defaultSaverProc
//   WM_CREATE     input context off; full       the context; a preview's      -
//                 screen: cursor hidden         timer
//   WM_PAINT      closing: validated, no frame  full screen: a frame          -
//   WM_TIMER      time slice given up           a frame                       -
//   WM_CLOSE      -                             -                             password check;
//                                                                             DefWindowProcA
//                                                                             destroys
//   WM_DESTROY    input context back; quit      context released; quit        -
//                                               when shutdown allows
//   WM_SETCURSOR  -                             -                             full screen:
//                                                                             hidden, answered
#pragma once

#include <windows.h>

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam);
LRESULT CALLBACK defaultSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam);
// The password check when the full-screen window is asked to close: true when it may.
bool verifyBeforeClose(HWND window);
