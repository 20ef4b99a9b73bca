// Text typing through the window's clipboard from the worker thread: the typed text is pasted and the
// user's own clipboard text is back afterwards.
#include "tests/ui/WindowTestSupport.h"
// After the window's headers: <linux/input.h> defines names the window's ids also use.
#include "tests/keys/EventPipe.h"

#include "keys/VHidev.h"
#include "ui/WindowClipboard.h"

#include <atomic>
#include <thread>

using namespace TavikUI;

namespace {

// Runs `typing` on a thread of its own, as the worker does, while this thread runs the window's loop.
bool TypeFromWorker(const std::function<bool()>& typing) {
    std::atomic<bool> over{false}, typed{false};
    std::thread worker([&] {
        typed = typing();
        over = true;
    });
    while (!over) {
        Manager::PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    return typed;
}

} // namespace

// Catches the typed text left on the clipboard in place of the user's, a clipboard call made on the
// worker instead of the UI thread (it would never be answered here), and a text typed after the window's loop
// ended.
TEST_F(WindowTest, TextTypingGivesTheUserTheirClipboardBack) {
    EventPipe out;
    VHidev device;
    device.UseOutput(out.WriteFd());
    WindowClipboard clipboard;
    const struct {
        const char* what;
        std::wstring before;
    } cases[] = {{"user text", L"the user's own text"}, {"empty clipboard", L""}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m_backend->SetClipboardText(c.before));
        EXPECT_TRUE(TypeFromWorker([&] { return device.TypeText("naïve ✓", clipboard, m_clock); })) << c.what;
        EXPECT_EQ(m_backend->GetClipboardText(), c.before) << c.what;
        EXPECT_FALSE(out.ReadAvailable().empty()) << c.what << ": no Ctrl+V";
    }
    // On the UI thread itself the calls run directly.
    ASSERT_TRUE(clipboard.SetText("direct"));
    EXPECT_EQ(clipboard.GetText(), "direct");

    clipboard.Close();
    EXPECT_FALSE(TypeFromWorker([&] { return device.TypeText("late", clipboard, m_clock); }));
    EXPECT_EQ(m_backend->GetClipboardText(), L"direct");
}
