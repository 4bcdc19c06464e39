/*
 * Turns a DIALOG resource into a list of controls and compares a live dialog with that list. Bytes
 * go through TemplateReader into a DialogTemplate, templateWindows pairs its controls with child
 * windows by index, and unitsOfDialog infers the scale from where those windows stand. The check
 * needs both the template and the units, so the order is read, solve, check. A failed read yields
 * a template without controls, which the check reports before anything else.
 */
#include "tests/support/dialog_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The highest unit solveUnit tries; a dialog scaled beyond it counts as having no units found.
constexpr int largestBaseUnit = 64;
// Each coordinate and each size is rounded on its own, so the edges of two controls that touch in
// the template may cross by this much.
constexpr int roundingPixels = 1;
constexpr WORD ordinalMark = 0xFFFF;
constexpr WORD extendedSignature = 0xFFFF;

// The predefined classes a template names by number.
const char* classOfOrdinal(WORD ordinal) {
    switch (ordinal) {
    case 0x0080:
        return "Button";
    case 0x0081:
        return "Edit";
    case 0x0082:
        return "Static";
    case 0x0083:
        return "ListBox";
    case 0x0084:
        return "ScrollBar";
    case 0x0085:
        return "ComboBox";
    default:
        return "";
    }
}

// Reads the packed words of a DLGTEMPLATE without ever reading past its end.
class TemplateReader {
public:
    TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Goes false at the first read past the end and never back. Reads after that give 0, so a
    // caller can read a run of fields and check once.
    bool ok() const { return ok_; }

    WORD word() {
        WORD value = 0;
        take(&value, sizeof value);
        return value;
    }
    DWORD dword() {
        DWORD value = 0;
        take(&value, sizeof value);
        return value;
    }
    // Signed, so the word 0xFFFF is read as -1.
    int coordinate() { return static_cast<int16_t>(word()); }

    // A zero-terminated UTF-16 string; the templates here hold ASCII only.
    std::string text() {
        std::string result;
        for (WORD c = word(); ok_ && c != 0; c = word())
            result += static_cast<char>(c);
        return result;
    }
    // A name, or a number marked by 0xFFFF (given back through `ordinal`).
    std::string nameOrOrdinal(WORD& ordinal) {
        // Cleared on each call, so that a number left by an earlier field is not taken for this
        // one.
        ordinal = 0;
        const WORD first = word();
        if (first == 0)
            return {};
        if (first == ordinalMark) {
            ordinal = word();
            return {};
        }
        std::string result(1, static_cast<char>(first));
        return result + text();
    }
    void skip(size_t bytes) {
        // offset_ never exceeds size_, so this subtraction cannot wrap, while offset_ + bytes
        // could for a huge count.
        if (bytes > size_ - offset_)
            ok_ = false;
        else
            offset_ += bytes;
    }
    // Counts from the start of the template: at offset 30 it skips 2 bytes, at 32 none.
    void alignToDword() { skip((4 - offset_ % 4) % 4); }

private:
    void take(void* out, size_t bytes) {
        if (!ok_ || bytes > size_ - offset_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, data_ + offset_, bytes);
        offset_ += bytes;
    }

    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

DialogTemplate parseTemplate(TemplateReader& in) {
    DialogTemplate layout;
    const DWORD style = in.dword();
    in.dword(); // extended style
    const WORD count = in.word();
    if (count == extendedSignature) // a DIALOGEX template: not what the saver's script holds
        return {};
    in.coordinate(); // the dialog's own position is chosen at run time
    in.coordinate();
    layout.cx = in.coordinate();
    layout.cy = in.coordinate();
    WORD ordinal = 0;
    in.nameOrOrdinal(ordinal); // menu
    in.nameOrOrdinal(ordinal); // class
    in.text();                 // caption
    // The font fields are present only under this style; reading them without it would swallow the
    // bytes of the first control.
    if (style & DS_SETFONT) {
        layout.fontPoints = in.word();
        layout.fontFace = in.text();
    }
    for (WORD i = 0; i < count && in.ok(); ++i) {
        in.alignToDword();
        TemplateControl control = {};
        control.style = in.dword();
        in.dword(); // extended style
        control.x = in.coordinate();
        control.y = in.coordinate();
        control.cx = in.coordinate();
        control.cy = in.coordinate();
        control.id = in.word();
        control.className = in.nameOrOrdinal(ordinal);
        if (control.className.empty())
            control.className = classOfOrdinal(ordinal);
        in.nameOrOrdinal(ordinal); // text
        in.skip(in.word());        // creation data
        if (in.ok())
            layout.controls.push_back(control);
    }
    // A template cut short gives no controls at all, so a partial list cannot pass for a smaller
    // dialog.
    if (!in.ok())
        return {};
    return layout;
}

bool isComboBox(const TemplateControl& control) {
    return lstrcmpiA(control.className.c_str(), "ComboBox") == 0;
}

std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool madeFrom(HWND window, const TemplateControl& control) {
    // The template holds the id as a 16-bit word, so a window id of -1 must be cut to 0xFFFF to
    // match.
    return (GetDlgCtrlID(window) & 0xFFFF) == control.id &&
           lstrcmpiA(classOf(window).c_str(), control.className.c_str()) == 0;
}

// The unit that places the most controls, if it places more than half of them; else 0. A control
// out of place then shows in the checks that follow instead of hiding the units.
template <typename Fits> int solveUnit(size_t controls, Fits fits) {
    // Tries every unit and counts the controls it fits. The strict comparison below keeps the
    // smallest unit on a tie. With 5 controls, 3 fits pass (6 > 5) and 2 do not (4 < 5); with no
    // controls the result is 0.
    int best = 0;
    size_t bestCount = 0;
    for (int unit = 1; unit <= largestBaseUnit; ++unit) {
        size_t count = 0;
        for (size_t i = 0; i < controls; ++i)
            count += fits(i, unit) ? 1 : 0;
        if (count > bestCount) {
            best = unit;
            bestCount = count;
        }
    }
    return 2 * bestCount > controls ? best : 0;
}

// The template's rectangle in dialog units; for a drop-down list, its closed field as shown (the
// template's height is that of the open list).
RECT templateRect(const TemplateControl& control, const RECT& shown, const BaseUnits& units) {
    int height = control.cy;
    // The pixel height is turned back into dialog units, rounded up so that the field is not
    // planned too short: 21 pixels at units.y = 16 give (168 + 15) / 16 = 11. units.y must not be
    // 0.
    if (isComboBox(control))
        height = ((shown.bottom - shown.top) * 8 + units.y - 1) / units.y;
    return RECT{control.x, control.y, control.x + control.cx, control.y + height};
}

bool overlap(RECT a, RECT b) {
    RECT common;
    return IntersectRect(&common, &a, &b) != 0;
}

// Keeps a crossing caused by rounding from counting as an overlap. At x = 6, a control at 1 with
// width 1 covers pixels 2 to 4, while its neighbour at 2 starts at 3; cut back to 3, the first is
// clear of it.
RECT lessRounding(RECT r) {
    r.right -= roundingPixels;
    r.bottom -= roundingPixels;
    return r;
}

} // namespace

DialogTemplate readDialogTemplate(const std::string& moduleFile, int id) {
    HMODULE module = LoadLibraryExA(moduleFile.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return {};
    DialogTemplate layout;
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data) {
        TemplateReader in(static_cast<const uint8_t*>(data), SizeofResource(module, resource));
        // The parser copies all it keeps into the layout, so nothing points into the module once
        // it is freed below.
        layout = parseTemplate(in);
    }
    FreeLibrary(module);
    return layout;
}

RECT BaseUnits::map(int left, int top, int right, int bottom) const {
    return RECT{MulDiv(left, x, 4), MulDiv(top, y, 8), MulDiv(right, x, 4), MulDiv(bottom, y, 8)};
}

// Adds the rounded size to the rounded origin, so the far edge can differ from map's: at x = 6,
// left 1 and width 1 end at 2 + 2 = 4, where map puts edge 2 at 3.
RECT BaseUnits::place(int left, int top, int width, int height) const {
    const RECT origin = map(left, top, 0, 0);
    return RECT{origin.left, origin.top, origin.left + MulDiv(width, x, 4),
                origin.top + MulDiv(height, y, 8)};
}

std::vector<HWND> templateWindows(HWND dialog, const DialogTemplate& layout) {
    // The dialog manager makes the controls in template order, each below the one before.
    std::vector<HWND> windows;
    HWND next = GetWindow(dialog, GW_CHILD);
    // Each search starts after the last match, so labels sharing one id pair up in order and no
    // window is used twice. A control without a match adds null and leaves the starting point
    // alone, so the result keeps one entry per control.
    for (const TemplateControl& control : layout.controls) {
        HWND found = nullptr;
        for (HWND w = next; w != nullptr && found == nullptr; w = GetWindow(w, GW_HWNDNEXT))
            if (madeFrom(w, control))
                found = w;
        windows.push_back(found);
        if (found)
            next = GetWindow(found, GW_HWNDNEXT);
    }
    return windows;
}

BaseUnits unitsOfDialog(HWND dialog, const DialogTemplate& layout) {
    const std::vector<HWND> windows = templateWindows(dialog, layout);
    std::vector<RECT> shown;
    // An empty rectangle holds the place of a missing window, so the indices still agree with
    // layout.controls.
    for (HWND w : windows)
        shown.push_back(w ? rectInClient(w, dialog) : RECT{});
    BaseUnits units;
    units.x = solveUnit(shown.size(), [&](size_t i, int unit) {
        const TemplateControl& c = layout.controls[i];
        return windows[i] && shown[i].left == MulDiv(c.x, unit, 4) &&
               shown[i].right - shown[i].left == MulDiv(c.cx, unit, 4);
    });
    units.y = solveUnit(shown.size(), [&](size_t i, int unit) {
        const TemplateControl& c = layout.controls[i];
        return windows[i] && shown[i].top == MulDiv(c.y, unit, 8) &&
               (isComboBox(c) || shown[i].bottom - shown[i].top == MulDiv(c.cy, unit, 8));
    });
    // Both axes must be solved; one alone is dropped, so a caller never gets half a scale.
    return units.found() ? units : BaseUnits{};
}

// The first loop fills shown and planned, which the second compares pair by pair. The ASSERT
// checks return from this function, so a control without a window ends it before any pair is
// compared.
void expectEveryControlShown(HWND dialog, const DialogTemplate& layout, const BaseUnits& units) {
    ASSERT_FALSE(layout.controls.empty()) << "no dialog template";
    ASSERT_TRUE(units.found());
    RECT client = {};
    GetClientRect(dialog, &client);
    EXPECT_EQ(rectText(client), rectText(units.map(0, 0, layout.cx, layout.cy)))
        << "the client area is not the template's";

    const std::vector<HWND> windows = templateWindows(dialog, layout);
    std::vector<RECT> shown(windows.size()), planned(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        const TemplateControl& c = layout.controls[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (" << c.className << " "
                                        << static_cast<int16_t>(c.id) << ")");
        ASSERT_NE(windows[i], nullptr) << "no window for this control";
        if (c.style & WS_VISIBLE) {
            // IsWindowVisible also looks at the parents, so the dialog itself must be shown by
            // now.
            EXPECT_TRUE(IsWindowVisible(windows[i]));
        }
        shown[i] = rectInClient(windows[i], dialog);
        const RECT placed = units.place(c.x, c.y, c.cx, c.cy);
        if (isComboBox(c)) {
            EXPECT_EQ(shown[i].left, placed.left);
            EXPECT_EQ(shown[i].top, placed.top);
            EXPECT_EQ(shown[i].right, placed.right);
            EXPECT_GT(shown[i].bottom, shown[i].top);
            EXPECT_LE(shown[i].bottom, placed.bottom) << "the closed field is taller than the list";
        } else {
            EXPECT_EQ(rectText(shown[i]), rectText(placed));
        }
        RECT inside;
        IntersectRect(&inside, &shown[i], &client);
        EXPECT_TRUE(EqualRect(&inside, &shown[i]))
            << rectText(shown[i]) << " reaches out of the client area " << rectText(client);
        planned[i] = templateRect(c, shown[i], units);
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        for (size_t j = i + 1; j < windows.size(); ++j) {
            if (overlap(planned[i], planned[j]))
                continue; // the template itself lays them over each other
            EXPECT_FALSE(overlap(lessRounding(shown[i]), lessRounding(shown[j])))
                << "controls " << i << " and " << j << " overlap: " << rectText(shown[i]) << " and "
                << rectText(shown[j]);
        }
    }
}

RECT rectInClient(HWND window, HWND parent) {
    RECT r = {};
    GetWindowRect(window, &r);
    // A RECT is laid out as two POINTs, so both corners are converted from screen to client
    // coordinates in one call.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string rectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}
