// The profile switcher when its source is lost, with a source of the test's own on a pipe.
#include "tests/focus/SwitcherRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A source on a pipe that always claims to be alive, as a buggy desktop's would: only the fd's
// hang-up (the write end closed) says it is gone.
class PipeSource final : public IFocusSource {
public:
    explicit PipeSource(FocusedProgram focused) : m_focused(std::move(focused)) {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) m_read = ends[0], m_write = ends[1];
    }
    ~PipeSource() override {
        HangUp();
        if (m_read >= 0) close(m_read);
    }
    const char* Name() const override { return "pipe"; }
    int Fd() const override { return m_read; }
    bool Dispatch() override {
        char buffer[16];
        while (read(m_read, buffer, sizeof buffer) > 0) {
        }
        return true;
    }
    FocusedProgram Current() const override { return m_focused; }
    // From the test's thread, while the switcher's owns the source.
    void HangUp() {
        const int end = m_write.exchange(-1);
        if (end >= 0) close(end);
    }

private:
    FocusedProgram m_focused;
    int m_read = -1;
    std::atomic<int> m_write{-1};
};

} // namespace

// Catches a switcher that keeps the profile of a program whose source hung up, spins on the hung-up
// fd because the source still claims to live, or never opens the source again.
TEST(SwitcherRecovery, HungUpSourceGivesTheSelectedProfileAndIsOpenedAgain) {
    SwitcherRig rig({{"alpha"}});
    ASSERT_TRUE(rig.Opened());
    const int alpha = rig.m_ids[0];
    FocusedProgram focused;
    focused.m_windowClass = "alpha";
    std::atomic<int> opened{0};
    PipeSource* first = nullptr;
    const FocusProfileSwitcher::Opener open = [&](FocusChanged,
                                                  std::string&) -> std::unique_ptr<IFocusSource> {
        auto source = std::make_unique<PipeSource>(focused);
        if (opened++ == 0) first = source.get();
        return source;
    };
    std::string whyNot;
    ASSERT_TRUE(rig.Switcher().Start(open, whyNot)) << whyNot;
    ASSERT_TRUE(rig.WaitForFollow(alpha));

    const long before = OtherThreadsSwitches(), cpuBefore = OtherThreadsCpuTicks();
    first->HangUp(); // the switcher's thread owns the source; only its pipe's other end is touched
    EXPECT_TRUE(rig.WaitForFollow(0)) << "the profile selected by hand did not come back";
    // The next opening waits out a pause, asleep: a spin on the hung-up fd would burn that second.
    EXPECT_TRUE(rig.WaitForFollow(alpha)) << "the source was not opened again";
    const long wakeUps = OtherThreadsSwitches() - before;
    const long cpu = OtherThreadsCpuTicks() - cpuBefore;
    std::printf("focus-lost-source-wakeups: %ld, cpu ticks: %ld until it was opened again\n", wakeUps, cpu);
    EXPECT_LE(wakeUps, 10);
    EXPECT_LE(cpu, 10);
    EXPECT_EQ(opened.load(), 2);
    EXPECT_EQ(rig.Follows(), (std::vector<int>{alpha, 0, alpha}));
}
