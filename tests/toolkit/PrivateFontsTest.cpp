// The toolkit's own fonts: which face each family resolves to, and text pixels that do not depend on the
// machine's other fonts.
#include "TavikUI/PrivateFonts.h"

#include "tests/TempFolder.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace toolkit_test {
namespace {

using namespace TavikUI;

// Catches a family that resolves to a face outside the packaged set, or to the wrong one of them.
TEST(PrivateFonts, FamiliesResolveToThePackagedFaces) {
    ASSERT_TRUE(PrivateFonts::MissingFaces().empty())
        << "install the fonts of scripts/deps.sh; first missing: " << PrivateFonts::MissingFaces().front();
    ASSERT_TRUE(PrivateFonts::Install());
    struct Case {
        const wchar_t* family;
        int weight;
        const char* file;
    };
    const Case cases[] = {
        {L"Arial", 80, "LiberationSans-Regular.ttf"},
        {L"Arial", 200, "LiberationSans-Bold.ttf"},
        {L"Open Sans Semibold", 80, "OpenSans-Semibold.ttf"},
        {L"Open Sans", 80, "OpenSans-Regular.ttf"},
        {L"Liberation Sans", 80, "LiberationSans-Regular.ttf"},
        {L"Helvetica", 80, "LiberationSans-Regular.ttf"},
        {L"DejaVu Serif", 80, "LiberationSans-Regular.ttf"},
        {L"sans-serif", 80, "LiberationSans-Regular.ttf"},
        {L"WenQuanYi Micro Hei", 80, "wqy-microhei.ttc"},
    };
    const auto faces = PrivateFonts::FaceFiles();
    for (const Case& c : cases) {
        const std::string file = PrivateFonts::ResolveFamily(c.family, c.weight);
        SCOPED_TRACE(file);
        EXPECT_EQ(std::filesystem::path(file).filename(), c.file);
        EXPECT_NE(std::find(faces.begin(), faces.end(), file), faces.end());
    }
}

struct Probe {
    std::string out;
    int system_fonts = -1;
    int status = -1;
};

// Runs the probe with FONTCONFIG_FILE set to `conf`.
Probe RunProbe(const std::filesystem::path& conf, const std::filesystem::path& png) {
    Probe probe;
    const std::string cmd =
        "FONTCONFIG_FILE='" + conf.string() + "' '" TAVIK_FONT_PROBE "' '" + png.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return probe;
    std::array<char, 256> line{};
    while (fgets(line.data(), line.size(), p)) {
        probe.out += line.data();
        std::sscanf(line.data(), "system fonts %d", &probe.system_fonts);
    }
    probe.status = pclose(p);
    return probe;
}

// Writes a fonts.conf that offers the fonts of `dir` and keeps its cache in the temp folder.
std::filesystem::path WriteConf(const std::filesystem::path& at, const std::string& dir) {
    std::ofstream(at) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir << "</dir><cachedir>"
                      << at.parent_path().string() << "/cache</cachedir></fontconfig>\n";
    return at;
}

// Catches text whose look depends on the machine's font set: two processes, one offered every installed
// font (urw-base35 and dejavu-extra too, where present) and one offered a single unrelated face, draw the
// same lines to identical pixels.
TEST(PrivateFonts, SameTextSamePixelsWhateverElseIsInstalled) {
    ASSERT_TRUE(PrivateFonts::MissingFaces().empty());
    TempFolder folder("tavik-fonts");
    const std::filesystem::path root = folder.Root();
    std::filesystem::create_directories(root / "one");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               root / "one" / "DejaVuSans.ttf");
    const Probe all = RunProbe(WriteConf(root / "all.conf", "/usr/share/fonts"), root / "all.png");
    const Probe one = RunProbe(WriteConf(root / "one.conf", (root / "one").string()), root / "one.png");
    ASSERT_EQ(all.status, 0) << all.out;
    ASSERT_EQ(one.status, 0) << one.out;
    // The two machines differ: one has many fonts, the other exactly one.
    EXPECT_EQ(one.system_fonts, 1);
    EXPECT_GT(all.system_fonts, 10);
    cairo_surface_t* a = cairo_image_surface_create_from_png((root / "all.png").c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png((root / "one.png").c_str());
    ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(b), CAIRO_STATUS_SUCCESS);
    const int h = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
    ASSERT_EQ(h, cairo_image_surface_get_height(b));
    ASSERT_EQ(stride, cairo_image_surface_get_stride(b));
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    EXPECT_EQ(std::memcmp(pa, pb, static_cast<size_t>(h) * stride), 0);
    // And the picture holds text: many lit pixels on its black ground.
    int lit = 0;
    for (int i = 0; i < h * stride; i += 4)
        lit += pa[i + 1] > 0x80;
    EXPECT_GT(lit, 1000);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
}

} // namespace
} // namespace toolkit_test
