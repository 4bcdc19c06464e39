// Every text of the configuration dialog fits the room its control gives it, in the dialog's own
// font, on a display at the scale tests/support/scaled_session.sh gives it: each entry of each list
// (in the closed box and in the opened list), each label, check box and button, and each line of
// the about text. No control covers another, except the preview's frame and what lies inside it.
// The dialog is made in this process from the real template and dialog procedure, so that the
// controls' fonts and the check boxes' own measure of their room can be asked.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/saver_app.h"
#include "config/resource_ids.h"
#include "tests/support/dialog_layout.h"
#include "tests/support/external_names.h"
#include "tests/support/waiting.h"

namespace {

// What "a few pixels to spare" means here: another face of the same name (the bitmap face on a
// user's Windows, a substitute under Wine) differs from the one measured by about this much.
constexpr int sparePixels = 3;
constexpr DWORD firstFramesMs = 300;

int expectedDpi() {
    char text[16] = {};
    if (GetEnvironmentVariableA("QUELLMARA_LOGPIXELS", text, sizeof text) == 0)
        return 0;
    return std::atoi(text);
}

std::string windowText(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(
        static_cast<size_t>(GetWindowTextA(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

std::vector<std::string> comboEntries(HWND combo) {
    std::vector<std::string> entries;
    const auto count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string entry(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&entry[0]));
        entry.resize(static_cast<size_t>(length));
        entries.push_back(entry);
    }
    return entries;
}

// Text measured as a control draws it: in the control's own font, on the screen.
class TextMeasure {
public:
    explicit TextMeasure(HWND control) : control_(control), dc_(GetDC(control)) {
        previous_ =
            SelectObject(dc_, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    }
    ~TextMeasure() {
        SelectObject(dc_, previous_);
        ReleaseDC(control_, dc_);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    int width(const std::string& text) const {
        SIZE size = {};
        GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    // The size a word-wrapping label needs within `width`: wider than `width` only for a word
    // that does not fit at all.
    SIZE wrapped(const std::string& text, int width) const {
        RECT r = {0, 0, width, 0};
        DrawTextA(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
        return SIZE{r.right, r.bottom};
    }

private:
    HWND control_;
    HDC dc_;
    HGDIOBJ previous_;
};

int clientWidth(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    return r.right;
}

bool isClass(const TemplateControl& control, const char* name) {
    return lstrcmpiA(control.className.c_str(), name) == 0;
}

DWORD buttonKind(const TemplateControl& control) { return control.style & BS_TYPEMASK; }

// The closed box and the opened list each show every entry whole.
void expectComboEntriesFit(HWND combo) {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0); // the list's scroll bar, if any, is then real
    pumpPending();
    const int field = info.rcItem.right - info.rcItem.left;
    const int list = clientWidth(info.hwndList);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    pumpPending();
    const TextMeasure measure(combo);
    const std::vector<std::string> entries = comboEntries(combo);
    EXPECT_FALSE(entries.empty());
    for (const std::string& entry : entries) {
        const int needed = measure.width(entry) + sparePixels;
        EXPECT_LE(needed, field) << "\"" << entry << "\" is cut in the closed box";
        EXPECT_LE(needed, list) << "\"" << entry << "\" is cut in the opened list";
    }
}

// A label wraps at its right edge: one that does not fit shows its last words on a line below,
// outside the control.
void expectLabelFits(HWND label) {
    RECT client = {};
    GetClientRect(label, &client);
    const std::string text = windowText(label);
    const SIZE needed = TextMeasure(label).wrapped(text, client.right - sparePixels);
    EXPECT_LE(needed.cx, client.right - sparePixels) << "\"" << text << "\" is cut";
    EXPECT_LE(needed.cy, client.bottom) << "\"" << text << "\" wraps out of its " << client.right
                                        << " x " << client.bottom << " pixels";
}

// The button's own measure: a check box adds its box and the gap to the text.
void expectButtonTextFits(HWND button) {
    SIZE ideal = {};
    ASSERT_TRUE(SendMessageA(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    const std::string text = windowText(button);
    EXPECT_GT(ideal.cx, TextMeasure(button).width(text)) << "no room for the text measured";
    EXPECT_LE(ideal.cx + sparePixels, clientWidth(button))
        << "\"" << text << "\" needs " << ideal.cx << " pixels";
}

// Each line of the about text, centred, starts and ends inside the control.
void expectAboutLinesFit(HWND richEdit) {
    const auto lines = static_cast<int>(SendMessageA(richEdit, EM_GETLINECOUNT, 0, 0));
    EXPECT_EQ(lines, 3) << "a line of the about text wraps";
    const std::string text = windowText(richEdit);
    const int width = clientWidth(richEdit);
    auto across = [&](int index) {
        return static_cast<short>(
            LOWORD(SendMessageA(richEdit, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0)));
    };
    for (int line = 0; line < lines; ++line) {
        const auto start = static_cast<int>(SendMessageA(richEdit, EM_LINEINDEX, line, 0));
        const auto length = static_cast<int>(SendMessageA(richEdit, EM_LINELENGTH, start, 0));
        if (length == 0)
            continue;
        // The line's break (or the end of the text) stands just after its last character.
        const int left = across(start), right = across(start + length);
        SCOPED_TRACE(text.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
        EXPECT_GE(left, 0);
        EXPECT_LE(right, width);
    }
}

// The rich-edit text is set in the face, size and weight of the dialog's font.
void expectDialogFont(HWND dialog, HWND richEdit) {
    LOGFONTA dialogFont = {};
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)),
                           sizeof dialogFont, &dialogFont));
    SendMessageA(richEdit, EM_SETSEL, 0, -1);
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    SendMessageA(richEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageA(richEdit, EM_SETSEL, 0, 0);
    ASSERT_TRUE(format.dwMask & CFM_FACE) << "the text has more than one face";
    EXPECT_STREQ(format.szFaceName, dialogFont.lfFaceName);
    ASSERT_TRUE(format.dwMask & CFM_BOLD);
    EXPECT_FALSE(format.dwEffects & CFE_BOLD);
    // Both give the same 8 points: the dialog's font in pixels of the display, the text in twips.
    ASSERT_TRUE(format.dwMask & CFM_SIZE);
    const int dpi = static_cast<int>(GetDpiForWindow(dialog));
    EXPECT_EQ(MulDiv(format.yHeight, dpi, 1440), std::abs(dialogFont.lfHeight));
}

// Rectangles of two controls meet nowhere, unless one is a group box that holds the other.
bool intendedOverlap(const TemplateControl& a, const RECT& ra, const TemplateControl& b,
                     const RECT& rb) {
    auto holds = [](const TemplateControl& frame, const RECT& outer, const RECT& inner) {
        RECT common;
        return isClass(frame, "Button") && buttonKind(frame) == BS_GROUPBOX &&
               IntersectRect(&common, &outer, &inner) && EqualRect(&common, &inner);
    };
    return holds(a, ra, rb) || holds(b, rb, ra);
}

// Where each label stands against the control it names: above it, sharing its left edge, or
// beside it, sharing its centre line. Labels of one column share their left edge.
enum class Placement { above, beside };
struct LabelPlace {
    const char* text;
    int control;
    Placement placement;
    int column;
};
const LabelPlace labelPlaces[] = {
    {"3D Shape:", IDC_SHAPE_COMBO, Placement::above, 0},
    {"Size:", IDC_SIZE_SLIDER, Placement::beside, 0},
    {"Velocity:", IDC_VELOCITY_SLIDER, Placement::beside, 0},
    {"Processor power usage:", IDC_PROCESSOR_COMBO, Placement::above, 0},
    {"Count:", IDC_COUNT_COMBO, Placement::above, 1},
    {"Detail:", IDC_DETAIL_COMBO, Placement::above, 1},
};
// Rounding each coordinate on its own moves an edge by a pixel; a centre line may move by two.
constexpr int centreLinePixels = 2;

// The line through the middle of a window, in the dialog's client coordinates, twice over so
// that a half pixel counts.
int doubledCentreLine(HWND window, HWND dialog) {
    const RECT r = rectInClient(window, dialog);
    return r.top + r.bottom;
}

class DialogTexts : public ::testing::Test {
protected:
    void SetUp() override {
        dpi_ = expectedDpi();
        ASSERT_GT(dpi_, 0) << "run by tests/support/scaled_session.sh";
        char file[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, file, MAX_PATH);
        layout_ = readDialogTemplate(file, IDD_CONFIGURATION);
        ASSERT_FALSE(layout_.controls.empty());
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(appRegisterDialogClasses(instance));
        dialog_ = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURATION), nullptr,
                                     appConfigDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
        ShowWindow(dialog_, SW_SHOW);
        pumpFor(firstFramesMs);
        ASSERT_EQ(GetDpiForWindow(dialog_), static_cast<UINT>(dpi_)) << "the display is not scaled";
        windows_ = templateWindows(dialog_, layout_);
    }
    void TearDown() override {
        if (dialog_) {
            SendMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
            DestroyWindow(dialog_); // a modeless dialog outlives EndDialog
        }
        pumpPending();
    }

    int dpi_ = 0;
    DialogTemplate layout_;
    HWND dialog_ = nullptr;
    std::vector<HWND> windows_;
};

TEST_F(DialogTexts, EveryTextFitsItsControl) {
    for (size_t i = 0; i < layout_.controls.size(); ++i) {
        const TemplateControl& c = layout_.controls[i];
        HWND window = windows_[i];
        SCOPED_TRACE(testing::Message() << dpi_ << " dpi, control " << i << " (" << c.className
                                        << " " << static_cast<int16_t>(c.id) << ")");
        ASSERT_NE(window, nullptr);
        if (isClass(c, "ComboBox")) {
            expectComboEntriesFit(window);
        } else if (isClass(c, "Static")) {
            expectLabelFits(window);
        } else if (isClass(c, "Button") && buttonKind(c) != BS_GROUPBOX) {
            expectButtonTextFits(window);
        }
    }
    HWND richEdit = FindWindowExA(dialog_, nullptr, external::richEditClass, nullptr);
    ASSERT_NE(richEdit, nullptr);
    expectDialogFont(dialog_, richEdit);
    expectAboutLinesFit(richEdit);
}

TEST_F(DialogTexts, NoControlCoversAnotherAndAllAreInPlace) {
    const BaseUnits units = unitsOfDialog(dialog_, layout_);
    ASSERT_TRUE(units.found());
    expectEveryControlShown(dialog_, layout_, units);
    for (size_t i = 0; i < windows_.size(); ++i) {
        for (size_t j = i + 1; j < windows_.size(); ++j) {
            ASSERT_NE(windows_[i], nullptr);
            ASSERT_NE(windows_[j], nullptr);
            const RECT a = rectInClient(windows_[i], dialog_),
                       b = rectInClient(windows_[j], dialog_);
            RECT common;
            if (!IntersectRect(&common, &a, &b))
                continue;
            EXPECT_TRUE(intendedOverlap(layout_.controls[i], a, layout_.controls[j], b))
                << dpi_ << " dpi: controls " << i << " " << rectText(a) << " and " << j << " "
                << rectText(b) << " overlap";
        }
    }
}

TEST_F(DialogTexts, LabelsLineUpWithTheirControlsAndTheirColumn) {
    std::vector<HWND> labels;
    for (size_t i = 0; i < layout_.controls.size(); ++i)
        if (windows_[i] && isClass(layout_.controls[i], "Static"))
            labels.push_back(windows_[i]);
    auto labelOf = [&](const char* text) -> HWND {
        for (HWND label : labels)
            if (windowText(label) == text)
                return label;
        return nullptr;
    };
    int columnLeft[2] = {-1, -1};
    for (const LabelPlace& place : labelPlaces) {
        SCOPED_TRACE(testing::Message() << dpi_ << " dpi, \"" << place.text << "\"");
        HWND label = labelOf(place.text);
        HWND control = GetDlgItem(dialog_, place.control);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(control, nullptr);
        const RECT labelRect = rectInClient(label, dialog_);
        const RECT controlRect = rectInClient(control, dialog_);
        int& left = columnLeft[place.column];
        if (left < 0)
            left = labelRect.left;
        EXPECT_EQ(labelRect.left, left) << "not in line with its column";
        if (place.placement == Placement::above) {
            EXPECT_EQ(labelRect.left, controlRect.left) << rectText(controlRect);
        } else {
            const int apart =
                doubledCentreLine(label, dialog_) - doubledCentreLine(control, dialog_);
            EXPECT_LE(std::abs(apart), 2 * centreLinePixels)
                << "centre lines " << apart / 2.0 << " pixels apart";
        }
    }
}

// The frame of the preview area, seen where there is no preview, lies within the preview's client
// area: over the preview's border it would show as a line of its own (Wine draws its top over
// the border from 120 dpi up).
TEST_F(DialogTexts, ThePreviewAreasFrameLiesWithinThePreview) {
    HWND preview = GetDlgItem(dialog_, IDC_PREVIEW);
    ASSERT_NE(preview, nullptr);
    RECT client = {};
    GetClientRect(preview, &client);
    MapWindowPoints(preview, dialog_, reinterpret_cast<POINT*>(&client), 2);
    for (size_t i = 0; i < layout_.controls.size(); ++i) {
        const TemplateControl& c = layout_.controls[i];
        if (!isClass(c, "Button") || buttonKind(c) != BS_GROUPBOX)
            continue;
        ASSERT_NE(windows_[i], nullptr);
        const RECT frame = rectInClient(windows_[i], dialog_);
        RECT inside = {};
        IntersectRect(&inside, &frame, &client);
        EXPECT_TRUE(EqualRect(&inside, &frame))
            << dpi_ << " dpi: the frame " << rectText(frame) << ", the preview's client area "
            << rectText(client);
    }
}

} // namespace
