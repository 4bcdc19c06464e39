// The application manifest in the resources of the built saver file: the XML holds every element
// the system looks for, with its value, and the system's own reading of it gives per-monitor
// awareness and the common controls of version 6.
#include <gtest/gtest.h>

#include <windows.h>

#include <msxml2.h>

#include <string>
#include <vector>

#include "tests/support/saver_process.h"

namespace {

// Two tests look at the same manifest resource by separate routes. The first copies its bytes out
// of the file, loads them into the XML parser and runs one XPath query per required element. The
// second lets the system build an activation context from the file, reads the awareness settings
// back from it, then activates it to learn which assembly would supply comctl32.dll. Small wrapper
// classes hold the COM and system handles, so an assertion that leaves a test early still releases
// them.
constexpr const wchar_t* settings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
constexpr const wchar_t* settings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
// The trailing comma ends the name in an encoded identity, so an assembly whose name merely starts
// the same way does not match.
constexpr const wchar_t* commonControls = L"Microsoft.Windows.Common-Controls,";
constexpr const wchar_t* commonControlsVersion6 = L"version=\"6.";
// IXMLDOMDocument2, which the import libraries here do not define.
const IID documentInterface = {
    0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// The manifest resource of the file, as its bytes; empty when there is none.
std::string manifestOf(const std::string& file) {
    std::string text;
    // Mapped as data, the file runs no startup code and loads none of its imports.
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return text;
    HRSRC resource = FindResourceA(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // The resource carries no terminating zero, so its length comes from the resource entry. The
    // copy must be made before FreeLibrary, which unmaps the bytes that data points to.
    if (data)
        text.assign(data, SizeofResource(module, resource));
    FreeLibrary(module);
    return text;
}

std::wstring wideFromUtf8(const std::string& text) {
    const int size = static_cast<int>(text.size());
    // The first call only counts. With an explicit byte count no terminator is included: the three
    // UTF-8 bytes of "é" and "a" give a string of 2 wide characters.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], static_cast<int>(wide.size()));
    return wide;
}

// Owns one BSTR for the length of a COM call. Copying is deleted because two owners would free the
// same string twice.
class Bstr {
public:
    explicit Bstr(const std::wstring& text) : value_(SysAllocString(text.c_str())) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return value_; }

private:
    BSTR value_;
};

// The system's XML parser with the manifest loaded and its namespaces given prefixes for XPath.
class ManifestDocument {
public:
    explicit ManifestDocument(const std::string& xml) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CLSID document = {};
        // On either failure document_ stays null and loaded_ stays false.
        if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &document)) ||
            FAILED(CoCreateInstance(document, nullptr, CLSCTX_INPROC_SERVER, documentInterface,
                                    reinterpret_cast<void**>(&document_))))
            return;
        VARIANT_BOOL parsed = VARIANT_FALSE;
        const Bstr text(wideFromUtf8(xml));
        // For malformed XML loadXML returns S_FALSE, which SUCCEEDED accepts, so the parsed flag
        // has to be tested too.
        loaded_ = SUCCEEDED(document_->loadXML(text.get(), &parsed)) && parsed == VARIANT_TRUE;
        const Bstr property(L"SelectionNamespaces");
        VARIANT prefixes;
        VariantInit(&prefixes);
        prefixes.vt = VT_BSTR;
        // XPath 1.0 has no default namespace: an unprefixed name matches only elements in no
        // namespace. These prefixes serve the queries alone and need not be the ones the manifest
        // uses.
        prefixes.bstrVal = SysAllocString(L"xmlns:m='urn:schemas-microsoft-com:asm.v1' "
                                          L"xmlns:c='urn:schemas-microsoft-com:compatibility.v1' "
                                          L"xmlns:a='urn:schemas-microsoft-com:asm.v3' "
                                          L"xmlns:s05='http://schemas.microsoft.com/SMI/2005/"
                                          L"WindowsSettings' "
                                          L"xmlns:s16='http://schemas.microsoft.com/SMI/2016/"
                                          L"WindowsSettings'");
        loaded_ = loaded_ && SUCCEEDED(document_->setProperty(property.get(), prefixes));
        // Also frees the string allocated above, because the variant is typed VT_BSTR.
        VariantClear(&prefixes);
    }
    // The document is released first, while COM is still initialised on this thread.
    ~ManifestDocument() {
        if (document_)
            document_->Release();
        CoUninitialize();
    }
    ManifestDocument(const ManifestDocument&) = delete;
    ManifestDocument& operator=(const ManifestDocument&) = delete;

    bool loaded() const { return loaded_; }

    // Call only when loaded() is true, since document_ may otherwise be null.
    bool has(const wchar_t* xpath) const {
        IXMLDOMNode* node = nullptr;
        const Bstr query(xpath);
        // A query without a match returns S_FALSE, a success code, hence the comparison with S_OK
        // itself.
        if (document_->selectSingleNode(query.get(), &node) != S_OK || node == nullptr)
            return false;
        node->Release();
        return true;
    }

private:
    IXMLDOMDocument2* document_ = nullptr;
    bool loaded_ = false;
};

TEST(SaverManifest, HoldsEveryElementTheSystemLooksFor) {
    const std::string xml = manifestOf(saverFilePath());
    ASSERT_FALSE(xml.empty()) << "no manifest resource 1 in " << saverFilePath();
    const ManifestDocument manifest(xml);
    ASSERT_TRUE(manifest.loaded()) << "not well-formed XML:\n" << xml;

    struct Element {
        const char* what;
        const wchar_t* xpath;
    };
    // The conditions on an identity share one predicate, so a single element must meet them all.
    // normalize-space lets a value stand among line breaks and indentation.
    const Element required[] = {
        {"the common controls of version 6",
         L"/m:assembly/m:dependency/m:dependentAssembly/m:assemblyIdentity[@type='win32' and "
         L"@name='Microsoft.Windows.Common-Controls' and @version='6.0.0.0' and "
         L"@processorArchitecture='*' and @publicKeyToken='6595b64144ccf1df' and @language='*']"},
        {"Windows Vista", L"/m:assembly/c:compatibility/c:application/"
                          L"c:supportedOS[@Id='{e2011457-1546-43c5-a5fe-008deee3d3f0}']"},
        {"Windows 7", L"/m:assembly/c:compatibility/c:application/"
                      L"c:supportedOS[@Id='{35138b9a-5d96-4fbd-8e2d-a2440225f93a}']"},
        {"Windows 8", L"/m:assembly/c:compatibility/c:application/"
                      L"c:supportedOS[@Id='{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}']"},
        {"Windows 8.1", L"/m:assembly/c:compatibility/c:application/"
                        L"c:supportedOS[@Id='{1f676c76-80e1-4239-95bb-83d0f6d0da78}']"},
        {"Windows 10 and 11", L"/m:assembly/c:compatibility/c:application/"
                              L"c:supportedOS[@Id='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}']"},
        {"per-monitor awareness, version 2 first",
         L"/m:assembly/a:application/a:windowsSettings/"
         L"s16:dpiAwareness[normalize-space(.)='PerMonitorV2, PerMonitor']"},
        {"per-monitor awareness for the systems before version 2",
         L"/m:assembly/a:application/a:windowsSettings/s05:dpiAware[normalize-space(.)='true/pm']"},
    };
    // EXPECT rather than ASSERT, so one run names every missing element.
    for (const Element& element : required)
        EXPECT_TRUE(manifest.has(element.xpath)) << element.what;
}

class ActivationContext {
public:
    explicit ActivationContext(const std::string& file) {
        ACTCTXA request = {};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = file.c_str();
        request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
        // Failure is reported as INVALID_HANDLE_VALUE, not null, which is why valid() compares
        // with that.
        handle_ = CreateActCtxA(&request);
    }
    ~ActivationContext() {
        if (valid())
            ReleaseActCtx(handle_);
    }
    ActivationContext(const ActivationContext&) = delete;
    ActivationContext& operator=(const ActivationContext&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }

    std::wstring setting(const wchar_t* space, const wchar_t* name) const {
        wchar_t value[256] = {};
        SIZE_T written = 0;
        // A missing setting, or one too long for the buffer, becomes "(none)", which then shows in
        // the failed comparison.
        if (!QueryActCtxSettingsW(0, handle_, space, name, value, ARRAYSIZE(value), &written))
            return L"(none)";
        return value;
    }

    // The identity of the assembly at a place in the context's list, as name and attributes.
    std::wstring assemblyIdentity(DWORD index) const {
        SIZE_T needed = 0;
        // This call is meant to fail: with no buffer it only reports the size needed.
        QueryActCtxW(0, handle_, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0,
                     &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 ||
            !QueryActCtxW(0, handle_, &index, AssemblyDetailedInformationInActivationContext,
                          buffer.data(), buffer.size(), &needed))
            return L"(none)";
        const auto* info =
            reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(
                buffer.data());
        // The pointer leads into buffer, so the returned wstring must copy the text before buffer
        // is destroyed.
        return info->lpAssemblyEncodedAssemblyIdentity;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Cuts each wide character down to a char, so only ASCII text comes through unchanged.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(SaverManifest, TheSystemReadsPerMonitorAwarenessAndTheCommonControls6) {
    const ActivationContext context(saverFilePath());
    ASSERT_TRUE(context.valid()) << "the system refuses the manifest: error " << GetLastError();
    EXPECT_EQ(narrow(context.setting(settings2016, L"dpiAwareness")), "PerMonitorV2, PerMonitor");
    EXPECT_EQ(narrow(context.setting(settings2005, L"dpiAware")), "true/pm");

    ULONG_PTR cookie = 0;
    // The section lookup below takes no context handle; it searches the one active on this thread.
    ASSERT_TRUE(ActivateActCtx(context.handle(), &cookie));
    ACTCTX_SECTION_KEYED_DATA found = {};
    found.cbSize = sizeof(found);
    const BOOL redirected = FindActCtxSectionStringW(
        0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &found);
    // Deactivated before the next assertion, which would otherwise leave the test with the context
    // still active.
    DeactivateActCtx(0, cookie);
    ASSERT_TRUE(redirected) << "comctl32.dll is not taken from an assembly";
    const std::wstring identity = context.assemblyIdentity(found.ulAssemblyRosterIndex);
    // rfind with position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(identity.rfind(commonControls, 0), 0u) << narrow(identity);
    EXPECT_NE(identity.find(commonControlsVersion6), std::wstring::npos) << narrow(identity);
}

} // namespace
