// The window records through the key filters its controller runs; the command line has no such
// filter, so it starts one of its own on the nodes it opened and routes the editor's recorder there.
#include "ctl/MacroRecording.h"

#include "keys/HidUsbFilter.h"
#include "keys/KeyRecorder.h"
#include "keys/MacroEditor.h"

#include <condition_variable>
#include <mutex>

namespace {

// Hands every key but the stop key to the editor's recorder; the stop key's press ends the recording.
class StopKeySink final : public HidUsbFilter::IRecordingSink {
public:
    explicit StopKeySink(int stopKey) : m_stopKey(stopKey) {}

    void SetRecorder(KeyRecorder* recorder) {
        std::lock_guard guard(m_lock);
        m_recorder = recorder;
    }
    void OnRecordedKey(int evdevCode, int value) override {
        std::lock_guard guard(m_lock);
        if (m_stopKey != 0 && evdevCode == m_stopKey) {
            if (value == 1) {
                m_stopped = true;
                m_changed.notify_all();
            }
            return;
        }
        if (m_recorder) m_recorder->OnRecordedKey(evdevCode, value);
    }
    // Waits until the stop key, `until`, or `interrupted` says so.
    void Wait(std::chrono::steady_clock::time_point until, const std::function<bool()>& interrupted) {
        constexpr std::chrono::milliseconds kPoll{100};
        std::unique_lock guard(m_lock);
        while (!m_stopped) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until || (interrupted && interrupted())) return;
            m_changed.wait_until(guard, std::min(until, now + kPoll));
        }
    }

private:
    const int m_stopKey;
    std::mutex m_lock;
    std::condition_variable m_changed;
    KeyRecorder* m_recorder = nullptr;
    bool m_stopped = false;
};

} // namespace

ServiceOutcome RecordMacro(MacroEditor& macros, std::vector<std::unique_ptr<IKeyboardNode>> nodes,
                           const MacroRecordingLimits& limits) {
    if (nodes.empty()) return ServiceOutcome::Ignored();
    StopKeySink sink(limits.stopKey);
    HidUsbFilter filter;
    filter.SetRecordingSink(&sink);
    bool filtering = false;
    // The editor asks for its recorder to be fed when recording starts and lets go when it stops.
    macros.SetRecorderHook([&](KeyRecorder* recorder) {
        sink.SetRecorder(recorder);
        if (!recorder) {
            filter.Stop();
            return false;
        }
        if (!filtering) filtering = filter.Start(std::move(nodes));
        return filtering;
    });
    const ServiceOutcome started = macros.StartRecording();
    if (!started.Ok() || !filtering) {
        if (started.Ok()) (void)macros.StopRecording();
        macros.SetRecorderHook(nullptr);
        return started.Ok() ? ServiceOutcome::Ignored() : started;
    }
    const auto until = limits.duration ? std::chrono::steady_clock::now() + *limits.duration
                                       : std::chrono::steady_clock::time_point::max();
    sink.Wait(until, limits.interrupted);
    const ServiceOutcome saved = macros.StopRecording();
    macros.SetRecorderHook(nullptr);
    return saved;
}
