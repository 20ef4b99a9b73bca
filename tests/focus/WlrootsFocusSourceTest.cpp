// The wlroots focus source against a real headless sway with windows of known app ids.
#include "focus/FocusSources.h"
#include "tests/focus/FocusWaitSupport.h"
#include "tests/focus/HeadlessSway.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

FocusedProgram Window(const char* appId) {
    FocusedProgram program;
    program.m_windowClass = appId;
    return program;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

// Catches an opener that hands back nothing without saying why, or hangs on a missing compositor.
TEST(WlrootsFocusSource, NoCompositorGivesNullAndAReason) {
    const struct {
        const char* display;
        const char* reasonPart;
    } cases[] = {
        {nullptr, "WAYLAND_DISPLAY"},
        {"", "WAYLAND_DISPLAY"},
        {"molvane-no-such-compositor", "molvane-no-such-compositor"},
    };
    for (const auto& c : cases) {
        ScopedEnv display("WAYLAND_DISPLAY", c.display);
        std::string whyNot;
        EXPECT_EQ(OpenWlrootsFocusSource([](const FocusedProgram&) {}, whyNot), nullptr) << c.reasonPart;
        EXPECT_NE(whyNot.find(c.reasonPart), std::string::npos) << whyNot;
    }
}

// Catches a source that misses a focus change, reports one twice or reports the passing moment
// when no window is active between two, wakes on its own while nothing moves, or outlives its
// compositor.
TEST(WlrootsFocusSource, FollowsTheActivatedWindowOfARealCompositor) {
    if (!HeadlessSway::Installed()) GTEST_SKIP() << "sway is not installed (scripts/deps.sh installs it)";
    HeadlessSway sway;
    std::string whyNot;
    ASSERT_TRUE(sway.Start(whyNot)) << whyNot;
    FocusLog log;
    auto source = OpenWlrootsFocusSource(log.Callback(), whyNot);
    ASSERT_NE(source, nullptr) << whyNot;
    EXPECT_STREQ(source->Name(), "wlroots");
    EXPECT_EQ(source->Current(), FocusedProgram{});

    auto first = std::make_unique<TestWindow>("molvane.test.first");
    EXPECT_TRUE(WatchSource(*source, 5000, [&] { return log.m_seen.size() == 1; }).m_satisfied);
    auto second = std::make_unique<TestWindow>("molvane.test.second");
    EXPECT_TRUE(WatchSource(*source, 5000, [&] { return log.m_seen.size() == 2; }).m_satisfied);

    // A title change reaches the source (its fd wakes) but moves no focus. Its wake-up is awaited (a loaded
    // machine can take seconds to pass it on), so that it cannot land in the idle watch below.
    second->Retitle();
    int retitleWakeUps = 0;
    bool alive = true;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         alive && retitleWakeUps == 0 && std::chrono::steady_clock::now() < until;) {
        const Watched step = WatchSource(*source, 100);
        retitleWakeUps += step.m_wakeUps;
        alive = step.m_alive;
    }
    EXPECT_GT(retitleWakeUps, 0) << "the title change never reached the source";
    Watched retitled = WatchSource(*source, 300);
    EXPECT_TRUE(alive && retitled.m_alive);
    EXPECT_EQ(log.m_seen.size(), 2u);

    const Watched idle = WatchSource(*source, 500);
    EXPECT_EQ(idle.m_wakeUps, 0) << "wake-ups while nothing moved";

    second.reset();
    EXPECT_TRUE(WatchSource(*source, 5000, [&] { return log.m_seen.size() == 3; }).m_satisfied);
    WatchSource(*source, 200);
    const std::vector<FocusedProgram> expected = {Window("molvane.test.first"), Window("molvane.test.second"),
                                                  Window("molvane.test.first")};
    EXPECT_EQ(log.m_seen, expected);
    EXPECT_EQ(source->Current(), Window("molvane.test.first"));

    sway.Stop();
    EXPECT_FALSE(WatchSource(*source, 5000).m_alive) << "the source outlived its compositor";
}
