// A dialog template read back from a built module file, and the checks that a running dialog made
// from it shows every control where the template puts it, at whatever scale the display has.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TemplateControl {
    int id; // 0xFFFF for the template's unnamed labels and frames
    std::string className;
    DWORD style;
    int x, y, cx, cy; // dialog units
};

struct DialogTemplate {
    int cx = 0, cy = 0; // the client area, dialog units
    int fontPoints = 0;
    std::string fontFace;
    std::vector<TemplateControl> controls;
};

// The DIALOG resource `id` of a module file; no controls when the file has no such dialog.
DialogTemplate readDialogTemplate(const std::string& moduleFile, int id);

// Dialog base units: pixels = MulDiv(units, x, 4) across and MulDiv(units, y, 8) down.
struct BaseUnits {
    int x = 0, y = 0;
    bool found() const { return x > 0 && y > 0; }
    // Four coordinates, each mapped on its own, as MapDialogRect maps them.
    RECT map(int left, int top, int right, int bottom) const;
    // A control as the dialog manager places it: its position and its size each mapped.
    RECT place(int x, int y, int cx, int cy) const;
};

// The dialog's direct children made from the template's controls, in template order (null where
// none matches); the windows the dialog adds itself are passed over.
std::vector<HWND> templateWindows(HWND dialog, const DialogTemplate& layout);

// The base units that place the controls of the template where they are, if one set places most.
BaseUnits unitsOfDialog(HWND dialog, const DialogTemplate& layout);

// Expects (gtest) every control of the template to be a visible child of the dialog, placed by
// `units`, inside the client area, and clear of every control the template keeps it apart from.
void expectEveryControlShown(HWND dialog, const DialogTemplate& layout, const BaseUnits& units);

// The window's rectangle in the client coordinates of `parent`.
RECT rectInClient(HWND window, HWND parent);
std::string rectText(const RECT& r);
