// Parse speed of MarkupDocument against pugixml: a generated 10 MB document and the small shipped files.
#include "markup/MarkupDocument.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A layout-like document: pages of keys with several attributes, comments, text and entities.
const std::string& Generated() {
    // Built once, on the first call, and kept for the whole process.
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<layout name=\"generated\">\r\n";
        // The loop checks the size only before each page, so the finished text runs a little past
        // 10 000 000 bytes.
        for (int page = 0; t.size() < 10 * 1000 * 1000; ++page) {
            t += "<!-- page " + std::to_string(page) + " -->\r\n<page id=\"" + std::to_string(page) +
                 "\">\r\n";
            for (int key = 0; key < 100; ++key) {
                // The coordinates cycle with the key number: key 70 gives x = 1330 % 1280 = 50 and
                // y = 490 % 720 = 490.
                t += "<key index=\"" + std::to_string(key) + "\" x=\"" + std::to_string(key * 19 % 1280) +
                     "\" y=\"" + std::to_string(key * 7 % 720) + "\" w=\"54\" h=\"54\" code=\"0x" +
                     std::to_string(key % 90 + 10) + "\" label=\"Key &amp; " + std::to_string(key) +
                     "\"/>\r\n";
            }
            // Each page ends with one text element carrying escaped angle brackets, so entity
            // decoding shows up in the text as well as in the attributes.
            t += "<note>Page text &lt;" + std::to_string(page) + "&gt;</note>\r\n</page>\r\n";
        }
        t += "</layout>\r\n";
        return t;
    }();
    return text;
}

// The shipped catalogue when it exists, else a sample of the same shape.
const std::string& Config() {
    static const std::string text = [] {
        // Binary mode keeps the file's bytes, line ends included, exactly as stored.
        std::ifstream in(std::string(MOLVANE_SOURCE_DIR) + "/data/config.xml", std::ios::binary);
        std::string t{std::istreambuf_iterator<char>(in), {}};
        // A missing or empty file leaves t empty, and the inline sample takes its place.
        if (!t.empty()) return t;
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n<device.info>\r\n"
                           "<keyboard name=\"Keyboard\" device_type=\"201\">\r\n"
                           "<mode value=\"0\" vid=\"0x2F5A\" pid=\"0x7101\" product_name=\"Keyboard\" "
                           "hid_interface=\"&amp;MI_02\"/>\r\n"
                           "<mode value=\"1\" vid=\"0x2F5A\" pid=\"0x7102\" product_name=\"Keyboard 2.4G\" "
                           "hid_interface=\"&amp;MI_02\"/>\r\n"
                           "<mode value=\"2\" vid=\"0x2F5A\" pid=\"0x7103\" product_name=\"Keyboard BT\" "
                           "hid_interface=\"&amp;MI_00\"/>\r\n"
                           "</keyboard>\r\n</device.info>\r\n<software name=\"Molvane\" "
                           "version=\"1.0.0\"/>\r\n</config>\r\n");
    }();
    return text;
}

// The shipped keyboard layout, the largest of the small files read at start.
const std::string& Layout() {
    static const std::string text = [] {
        std::ifstream in(std::string(MOLVANE_SOURCE_DIR) + "/data/layouts/mk71.xml", std::ios::binary);
        // There is no fallback here: a missing file gives an empty text.
        return std::string{std::istreambuf_iterator<char>(in), {}};
    }();
    return text;
}

void ParseMarkup(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // A new document on every iteration, so each parse starts from nothing.
        MarkupDocument doc;
        const bool ok = doc.SetDocument(text);
        benchmark::DoNotOptimize(ok);
    }
    // Bytes per iteration times iterations lets the report show parse throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ParsePugixml(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a copy of the text, so the shared string stays the same for later
        // iterations.
        const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// One group of reads a loader makes: the elements at `path` below the root, and their attributes
// (literals, so pugixml gets them null-terminated).
struct Reads {
    // Element names below the root; all but the last are entered once, and the last is matched
    // against every sibling of that name.
    std::vector<std::string_view> path;
    // The attributes read on every element that matches the last path name.
    std::vector<std::string_view> names;
};

// The reads of the catalogue loader and of the keyboard layout loader, element by element.
const std::vector<Reads> kConfigReads = {
    {{"device.info", "keyboard"}, {"name", "device_type", "device_info"}},
    {{"device.info", "keyboard", "mode"}, {"value", "vid", "pid", "product_name", "hid_interface"}},
    {{"software"}, {"name", "version"}},
    {{"software", "website"}, {"url"}},
    {{"software", "store"}, {"url"}},
    {{"software", "upgrade"}, {"url"}},
    {{"software", "copyright"}, {"info"}},
};
const std::vector<Reads> kLayoutReads = {
    {{"menu"}, {"macro", "light_mode"}},
    {{"function"}, {"sleep_time"}},
    {{"firmware"}, {"version", "file", "url"}},
    {{"light"},
     {"rgb_keyboard", "default_mode", "default_brightness", "default_speed", "brightness_max", "speed_max"}},
    {{"light", "info"}, {"name", "mode", "attribute"}},
    {{"Keyboard"}, {"xpos", "ypos", "width", "height", "image", "row_count", "col_count"}},
    {{"Keyboard", "KeyItems", "key"},
     {"code", "name", "desc", "key_index", "light_index", "row_col", "rect"}},
};

// The summed lengths of the attribute values keep the reads from being optimised away and give a
// value to compare with ReadPugixml.
size_t ReadMarkup(MarkupDocument& doc, const std::vector<Reads>& reads) {
    size_t total = 0;
    for (const Reads& r : reads) {
        // The cursor persists between groups, so each group starts again from the top.
        doc.ResetPosition();
        doc.FindElement("");
        bool found = true;
        // Enters every path name but the last: for device.info/keyboard/mode it enters
        // device.info, then keyboard; a one-name path skips the loop.
        for (size_t i = 0; found && i + 1 < r.path.size(); ++i)
            found = doc.IntoElement() && doc.FindElement(r.path[i]);
        // A group whose path is not found adds nothing to the total.
        if (!found || !doc.IntoElement()) continue;
        // Each call moves on to the next sibling with that name, so every mode element is read,
        // not only the first.
        while (doc.FindElement(r.path.back()))
            for (std::string_view n : r.names)
                total += doc.GetAttribute(n).size();
    }
    return total;
}

size_t ReadPugixml(const pugi::xml_document& doc, const std::vector<Reads>& reads) {
    size_t total = 0;
    for (const Reads& r : reads) {
        // Under pugixml's default flags, neither the declaration nor comments become nodes, so the
        // first child is the root element.
        pugi::xml_node parent = doc.first_child();
        for (size_t i = 0; i + 1 < r.path.size(); ++i)
            parent = parent.child(r.path[i].data());
        const char* last = r.path.back().data();
        for (pugi::xml_node n = parent.child(last); n; n = n.next_sibling(last))
            for (std::string_view a : r.names)
                total += std::strlen(n.attribute(a.data()).value());
    }
    return total;
}

// Parse of the in-memory catalogue plus the reads its loader makes.
void ReadConfigMarkup(benchmark::State& state) {
    for (auto _ : state) {
        MarkupDocument doc;
        // The timing covers the parse and the loader's reads together.
        doc.SetDocument(Config());
        benchmark::DoNotOptimize(ReadMarkup(doc, kConfigReads));
    }
}

void ReadConfigPugixml(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(Config().data(), Config().size());
        benchmark::DoNotOptimize(ReadPugixml(doc, kConfigReads));
    }
}

std::string DataPath(const char* relative) {
    return std::string(MOLVANE_SOURCE_DIR) + "/data/" + relative;
}

// The small shipped files as the program reads them: from disk, decoded, parsed, their attributes read.
void LoadFileMarkup(benchmark::State& state, const char* relative, const std::vector<Reads>* reads) {
    // The path is built once, outside the timed loop.
    const std::string path = DataPath(relative);
    size_t total = 0;
    for (auto _ : state) {
        MarkupDocument doc;
        if (!doc.LoadFile(path)) state.SkipWithError("unreadable");
        total = ReadMarkup(doc, *reads);
        benchmark::DoNotOptimize(total);
    }
    // Holds the last iteration's total; both parsers should report the same value when they read
    // the same values.
    state.counters["value_bytes"] = static_cast<double>(total);
}

void LoadFilePugixml(benchmark::State& state, const char* relative, const std::vector<Reads>* reads) {
    const std::string path = DataPath(relative);
    size_t total = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str())) state.SkipWithError("unreadable");
        total = ReadPugixml(doc, *reads);
        benchmark::DoNotOptimize(total);
    }
    state.counters["value_bytes"] = static_cast<double>(total);
}

// Writing an exchange file element by element, as the profile export does.
void BuildDocumentMarkup(benchmark::State& state) {
    for (auto _ : state) {
        MarkupDocument doc;
        // The document starts as the declaration alone; every element is then added through the
        // cursor.
        doc.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        doc.AddElement("profiles");
        doc.IntoElement();
        // range(0) / 100 profiles of one profile element plus 99 key elements each: 2000 gives 20
        // × 100 = 2000 elements.
        for (int p = 0; p < state.range(0) / 100; ++p) {
            doc.AddElement("profile");
            doc.SetAttribute("name", "Profile " + std::to_string(p));
            doc.IntoElement();
            for (int k = 0; k < 99; ++k) {
                doc.AddElement("key");
                doc.SetAttribute("code", std::to_string(k));
                doc.SetAttribute("func", "0x" + std::to_string(k * 3));
            }
            // Returns to the profiles level, so the next profile becomes a sibling, not a child.
            doc.OutOfElement();
        }
        // Asking for the text makes the serialisation part of the timed work.
        benchmark::DoNotOptimize(doc.GetDocument().size());
    }
    // Together with Complexity(), the reported N lets the library fit a growth rate over the 2000
    // and 20000 runs.
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BuildDocumentMarkup)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
// The capture arguments are evaluated when the benchmark is registered, so the 10 MB text is built
// and the files are read before main runs.
BENCHMARK_CAPTURE(ParseMarkup, generated_10MB, Generated())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParsePugixml, generated_10MB, Generated())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseMarkup, config_xml, Config())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ParsePugixml, config_xml, Config())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ParseMarkup, layout_mk71, Layout())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ParsePugixml, layout_mk71, Layout())->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadConfigMarkup)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadConfigPugixml)->Unit(benchmark::kMicrosecond);
// The Reads list is passed by pointer because BENCHMARK_CAPTURE copies its arguments.
BENCHMARK_CAPTURE(LoadFileMarkup, config_xml, "config.xml", &kConfigReads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadFilePugixml, config_xml, "config.xml", &kConfigReads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadFileMarkup, layout_mk71, "layouts/mk71.xml", &kLayoutReads)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadFilePugixml, layout_mk71, "layouts/mk71.xml", &kLayoutReads)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
