/*
 * Turns a raw command line into a role in two steps: skipFileName finds where the arguments begin,
 * and chooseRole scans from there to the first deciding character and reads a number if that role
 * takes one. The returned pointers point into the caller's text or at a static empty string, so
 * nothing is allocated or freed.
 */
#include "saverhost/command_line.h"

#include <windows.h>

namespace {

constexpr unsigned char lastBlankCode = 32; // spaces, tabs and the other control codes
constexpr char quote = '"';
constexpr char emptyText[] = "";

// Code 0 is left out, so the skipping loop in skipFileName stops at the terminator.
bool isBlankOrControl(char c) {
    const unsigned char code = static_cast<unsigned char>(c);
    return code >= 1 && code <= lastBlankCode;
}

// Expects p on the opening quote. A name that is never closed runs to the terminator, which leaves
// empty arguments.
const char* skipQuotedName(const char* p) {
    p = CharNextA(p);
    while (*p != '\0' && *p != quote)
        p = CharNextA(p);
    return *p == quote ? CharNextA(p) : p;
}

const char* skipUnquotedName(const char* p) {
    while (*p != '\0' && static_cast<unsigned char>(*p) > lastBlankCode)
        p = CharNextA(p);
    return p;
}

bool isDigit(char c) {
    const signed char s = static_cast<signed char>(c);
    return s >= '0' && s <= '9';
}

const char* skipSpaces(const char* p) {
    while (*p == ' ')
        ++p;
    return p;
}

} // namespace

const char* skipFileName(const char* commandLine) {
    if (commandLine == nullptr)
        return emptyText;
    const char* p =
        *commandLine == quote ? skipQuotedName(commandLine) : skipUnquotedName(commandLine);
    while (isBlankOrControl(*p))
        p = CharNextA(p);
    return p;
}

// "12x" gives 1, then 12, and stops at x; 4294967297 wraps to 1.
uint32_t parseWindowNumber(const char* text) {
    constexpr uint32_t decimalBase = 10;
    uint32_t value = 0;
    if (text == nullptr)
        return value;
    for (; isDigit(*text); ++text)
        value = value * decimalBase + static_cast<uint32_t>(*text - '0');
    return value;
}

RoleRequest chooseRole(const char* arguments) {
    const char* p = arguments == nullptr ? emptyText : arguments;
    for (;; ++p) {
        // Taken as signed, so bytes of 128 and above match no letter below.
        switch (static_cast<signed char>(*p)) {
        case '\0':
            return {SaverRole::ConfigureWithoutOwner, 0};
        case ' ':
        case '-':
        case '/':
            // Continues the for loop, so "/p 1234" steps over the slash and reaches p.
            continue;
        case 'a':
        case 'A':
            return {SaverRole::ChangePassword, parseWindowNumber(skipSpaces(p + 1))};
        case 'c':
        case 'C':
            // Only "c:" carries an owner; a number after a blank is not read.
            return {SaverRole::Configure, p[1] == ':' ? parseWindowNumber(p + 2) : 0};
        case 'p':
        case 'P':
        case 'l':
        case 'L':
            // Only spaces may precede the number: "p 1234" gives 1234, but "p:1234" gives 0.
            return {SaverRole::Preview, parseWindowNumber(skipSpaces(p + 1))};
        case 's':
        case 'S':
            return {SaverRole::FullScreen, 0};
        default:
            return {SaverRole::Unknown, 0};
        }
    }
}
