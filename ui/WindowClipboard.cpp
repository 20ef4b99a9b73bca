/*
 * Runs each clipboard call on the UI thread by posting it to the toolkit's task queue and waiting
 * up to two seconds for the answer; a call made on the UI thread itself runs directly. Shared
 * holds the closed flag, and each posted task keeps a reference to it. After Close every call
 * returns no answer without posting.
 */
#include "ui/WindowClipboard.h"

#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

using namespace TavikUI;

namespace {

// A loop busy in a long modal step still answers well within this; a loop that has ended never does.
constexpr auto kWaitForLoop = std::chrono::seconds(2);

} // namespace

struct WindowClipboard::Shared {
    // Atomic because Close and the calls may run on different threads.
    std::atomic<bool> closed{false};
};

WindowClipboard::WindowClipboard()
    : m_uiThread(std::this_thread::get_id()), m_shared(std::make_shared<Shared>()) {}

void WindowClipboard::Close() {
    m_shared->closed = true;
}

namespace {

// An empty result means no answer: closed, or the loop did not run the task in time. The promise
// is shared so a task that finishes after the wait gave up still has somewhere to put its value.
template <typename T>
std::optional<T> OnUiThread(std::thread::id ui, const std::shared_ptr<void>& keep,
                            const std::atomic<bool>& closed, std::function<T()> work) {
    if (closed) return std::nullopt;
    // Posting and waiting from the UI thread would block the very loop that must run the task.
    if (std::this_thread::get_id() == ui) return work();
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> answer = promise->get_future();
    Manager::PostTask([promise, keep, work = std::move(work)] { promise->set_value(work()); });
    if (answer.wait_for(kWaitForLoop) != std::future_status::ready) return std::nullopt;
    return answer.get();
}

} // namespace

std::optional<std::string> WindowClipboard::GetText() {
    const auto text = OnUiThread<std::optional<std::string>>(
        m_uiThread, m_shared, m_shared->closed, []() -> std::optional<std::string> {
            Backend* backend = Manager::GetBackend();
            if (!backend) return std::nullopt;
            const std::wstring text = backend->GetClipboardText();
            // The desktop's clipboard tells no text apart from an empty one.
            if (text.empty()) return std::nullopt;
            return MRender::ToUtf8(text);
        });
    // The outer optional is empty when no answer came, the inner one when there was no text; both
    // become nullopt.
    return text ? *text : std::nullopt;
}

bool WindowClipboard::SetText(const std::string& utf8) {
    return OnUiThread<bool>(m_uiThread, m_shared, m_shared->closed,
                            [utf8] {
                                Backend* backend = Manager::GetBackend();
                                return backend && backend->SetClipboardText(MRender::FromUtf8(utf8));
                            })
        .value_or(false);
}

void WindowClipboard::Clear() {
    (void)OnUiThread<bool>(m_uiThread, m_shared, m_shared->closed, [] {
        Backend* backend = Manager::GetBackend();
        return backend && backend->SetClipboardText(L"");
    });
}
