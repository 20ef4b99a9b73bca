// The layout typer on real XKB keymaps: which key and modifiers each character takes, what goes
// to the clipboard, and how fast a text is typed.
#include "keys/LayoutTyper.h"

#include "keys/IClipboard.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"

#include "EventPipe.h"

#include <gtest/gtest.h>
#include <optional>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class PasteLog final : public IClipboard {
public:
    std::optional<std::string> GetText() override { return std::nullopt; }
    bool SetText(const std::string& utf8) override {
        texts.push_back(utf8);
        return true;
    }
    void Clear() override {}
    std::vector<std::string> texts;
};

LayoutTyper Loaded(const std::string& layout) {
    LayoutTyper typer;
    EXPECT_TRUE(typer.Load(layout)) << layout;
    return typer;
}

} // namespace

// Catches characters typed with the wrong key or modifiers on layouts that differ from US (a
// German z sits on the US y key, @ needs AltGr on Q), and line ends typed as nothing.
TEST(LayoutTyper, FindsEachCharactersKeyAndModifiers) {
    struct Case {
        const char* layout;
        char32_t character;
        int usage;
        int modifiers;
    } cases[] = {
        {"us", U'a', 0x04, 0},
        {"us", U'A', 0x04, LayoutTyper::kShift},
        {"us", U'!', 0x1E, LayoutTyper::kShift},
        {"us", U'\n', 0x28, 0},
        {"us", U' ', 0x2C, 0},
        {"de", U'z', 0x1C, 0},
        {"de", U'@', 0x14, LayoutTyper::kAltGr},
        {"de", U'ö', 0x33, 0},
        {"fr", U'a', 0x14, 0},
        {"fr", U'1', 0x1E, LayoutTyper::kShift},
    };
    for (const Case& c : cases) {
        LayoutTyper typer = Loaded(c.layout);
        LayoutTyper::Stroke stroke;
        ASSERT_TRUE(typer.Lookup(c.character, stroke)) << c.layout << " U+" << std::hex << int(c.character);
        EXPECT_EQ(stroke.usage, c.usage) << c.layout << " U+" << std::hex << int(c.character);
        EXPECT_EQ(stroke.modifiers, c.modifiers) << c.layout << " U+" << std::hex << int(c.character);
    }
    LayoutTyper::Stroke stroke;
    EXPECT_FALSE(Loaded("us").Lookup(U'é', stroke));
}

// Catches a text typed out of order, modifiers left down, characters the layout lacks lost
// although a clipboard is there (or pasted one by one), or nothing left for the clipboard-less case.
TEST(LayoutTyper, TypesKeysAndPastesWhatTheLayoutLacks) {
    EventPipe out;
    VHidev device;
    device.UseOutput(out.WriteFd());
    VirtualPacingClock clock;
    const LayoutTyper typer = Loaded("us");
    PasteLog clipboard;
    const LayoutTyper::Result result = typer.Type("aB é€x", device, clock, &clipboard);
    EXPECT_EQ(result.typed, 4);
    EXPECT_EQ(result.pasted, 2);
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"é€"});
    EXPECT_EVENTS(out.ReadAvailable(),
                  {Key(KEY_A, 1),         Syn(), Key(KEY_A, 0),     Syn(),                           // a
                   Key(KEY_LEFTSHIFT, 1), Syn(), Key(KEY_B, 1),     Syn(), Key(KEY_B, 0),     Syn(), // B
                   Key(KEY_LEFTSHIFT, 0), Syn(), Key(KEY_SPACE, 1), Syn(), Key(KEY_SPACE, 0), Syn(), // space
                   Key(KEY_LEFTCTRL, 1),  Syn(), Key(KEY_V, 1),     Syn(), Key(KEY_V, 0),     Syn(), // paste
                   Key(KEY_LEFTCTRL, 0),  Syn(), Key(KEY_X, 1),     Syn(), Key(KEY_X, 0),     Syn()}); // x

    const LayoutTyper::Result alone = typer.Type("é!", device, clock, nullptr);
    EXPECT_EQ(alone.typed, 1);
    EXPECT_EQ(alone.skipped, 1);
}

// Catches a typer too slow for the keys that type texts: 200 characters well under a quarter second.
TEST(LayoutTyper, TypesTwoHundredCharactersQuickly) {
    EventPipe out;
    VHidev device;
    device.UseOutput(out.WriteFd());
    SteadyPacingClock clock;
    const LayoutTyper typer = Loaded("us");
    std::string text;
    while (text.size() < 200)
        text += "The Quick Brown Fox, 42!\n";
    text.resize(200);
    std::thread reader([&] { out.ReadCount(1000000); }); // the pipe must not fill up
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(typer.Type(text, device, clock, nullptr).typed, 200);
    const auto took = std::chrono::steady_clock::now() - start;
    device.UseOutput(-1);
    out.CloseWriter();
    reader.join();
    std::printf("typing 200 characters took %.2f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
    EXPECT_LT(took, std::chrono::milliseconds(250));
}

// Catches a typer that ignores the layout the X server types with (a German desktop would get y and
// z swapped and no @) or that takes the session's fallback settings over the server's.
TEST(LayoutTyperOnX, TypesThroughTheServersLayout) {
    const char* serverLayout = std::getenv("MOLVANE_X_LAYOUT");
    if (serverLayout == nullptr || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the virtual X server of tests/keys/x_layout.sh";
    LayoutTyper typer;
    ASSERT_TRUE(typer.Load());
    EXPECT_EQ(typer.LayoutName(), serverLayout);
    EventPipe out;
    VHidev device;
    device.UseOutput(out.WriteFd());
    VirtualPacingClock clock;
    EXPECT_EQ(typer.Type("zY@", device, clock, nullptr).typed, 3);
    EXPECT_EVENTS(out.ReadAvailable(),
                  {Key(KEY_Y, 1),         Syn(), Key(KEY_Y, 0),        Syn(),                       // z
                   Key(KEY_LEFTSHIFT, 1), Syn(), Key(KEY_Z, 1),        Syn(), Key(KEY_Z, 0), Syn(), // Y
                   Key(KEY_LEFTSHIFT, 0), Syn(), Key(KEY_RIGHTALT, 1), Syn(), Key(KEY_Q, 1), Syn(), // @
                   Key(KEY_Q, 0),         Syn(), Key(KEY_RIGHTALT, 0), Syn()});

    // Without a server the session's settings decide again.
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    LayoutTyper fallback;
    EXPECT_TRUE(fallback.Load());
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(fallback.LayoutName(), "us");
}
