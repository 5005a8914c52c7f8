// What the shipped programs tell Windows about themselves in their manifests:
// the program asks for administrator rights, the current common controls and
// awareness of each monitor's DPI; program and tool name the systems they
// were tested for, so no compatibility layer changes what they see (the
// version they are told, among others).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/paths.h"
#include "win32/handles.h"

namespace {

// Windows Vista, 7, 8, 8.1 and 10 (which 11 shares).
const char* const kSupportedSystems[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};

// The manifest resource (id 1) of a binary, read without running it.
std::string ManifestOf(const std::wstring& path) {
    UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return {};
    HRSRC found = FindResourceW(module.Get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module.Get(), found);
    const char* text = static_cast<const char*>(LockResource(loaded));
    return text ? std::string(text, SizeofResource(module.Get(), found)) : std::string();
}

// The values of one attribute of every element of a name.
std::vector<std::string> Attributes(const std::string& xml, const std::string& element, const std::string& attribute) {
    std::vector<std::string> values;
    const std::regex tag("<" + element + "\\b[^>]*>");
    const std::regex value("\\b" + attribute + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
        std::smatch match;
        const std::string text = it->str();
        if (std::regex_search(text, match, value)) values.push_back(match[1]);
    }
    return values;
}

// The text of the element of that name in that namespace; empty when absent.
std::string ElementText(const std::string& xml, const std::string& element, const std::string& xmlNamespace) {
    const std::regex pattern("<" + element + "\\s+xmlns=\"" + xmlNamespace + "\"\\s*>([^<]*)</" + element + ">");
    std::smatch match;
    return std::regex_search(xml, match, pattern) ? match[1].str() : std::string();
}

struct ShippedProgram {
    const char* path;
    bool window;  // the program with its window; else the snapshot tool
};

class ManifestTest : public testing::TestWithParam<ShippedProgram> {};

TEST_P(ManifestTest, NamesTheSystemsItWasTestedFor) {
    const std::string manifest = ManifestOf(WindowsPathOf(std::string(GetParam().path)));
    ASSERT_FALSE(manifest.empty()) << GetParam().path << " has no manifest";
    EXPECT_EQ(Attributes(manifest, "supportedOS", "Id"),
              std::vector<std::string>(std::begin(kSupportedSystems), std::end(kSupportedSystems)));
    EXPECT_NE(manifest.find("<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"),
              std::string::npos);
}

TEST_P(ManifestTest, AsksForItsRightsAndHowItIsDrawn) {
    const std::string manifest = ManifestOf(WindowsPathOf(std::string(GetParam().path)));
    ASSERT_FALSE(manifest.empty());
    const bool window = GetParam().window;
    // The program asks for administrator rights; the tool runs with those of
    // the program that starts it.
    EXPECT_EQ(Attributes(manifest, "requestedExecutionLevel", "level"),
              std::vector<std::string>{window ? "requireAdministrator" : "asInvoker"});
    EXPECT_EQ(Attributes(manifest, "requestedExecutionLevel", "uiAccess"), std::vector<std::string>{"false"});
    if (!window) {
        EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
        EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
        return;
    }
    // Common controls 6 from the system's side-by-side store.
    EXPECT_EQ(Attributes(manifest, "assemblyIdentity", "name"),
              (std::vector<std::string>{"Orrindale.Vantorel", "Microsoft.Windows.Common-Controls"}));
    EXPECT_EQ(Attributes(manifest, "assemblyIdentity", "publicKeyToken"), std::vector<std::string>{"6595b64144ccf1df"});
    const std::vector<std::string> versions = Attributes(manifest, "assemblyIdentity", "version");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1], "6.0.0.0");
    // Aware of each monitor's DPI: the older element first (Windows 8.1 and
    // early 10 read it), the newer one with the second version first.
    EXPECT_EQ(ElementText(manifest, "dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings"), "true/pm");
    EXPECT_EQ(ElementText(manifest, "dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings"),
              "PerMonitorV2, PerMonitor");
    EXPECT_LT(manifest.find("<dpiAware "), manifest.find("<dpiAwareness "));
}

std::string CaseName(const testing::TestParamInfo<ShippedProgram>& info) {
    static const char* const names[] = {"program32", "program64", "tool", "tool2008", "tool2008r2"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, ManifestTest,
    testing::Values(ShippedProgram{VANTOREL_DIST_WIN32 "/vantorel.exe", true},
                    ShippedProgram{VANTOREL_DIST_WIN64 "/vantorel.exe", true},
                    ShippedProgram{VANTOREL_DIST_WIN32 "/snaphelp64.exe", false},
                    ShippedProgram{VANTOREL_DIST_WIN32 "/snaphelp642008.exe", false},
                    ShippedProgram{VANTOREL_DIST_WIN32 "/snaphelp642008r2.exe", false}),
    CaseName);

}  // namespace
