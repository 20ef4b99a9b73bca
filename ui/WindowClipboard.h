// The window's clipboard for text typing, which runs on the worker: every clipboard call is carried
// out on the UI thread, where the desktop's clipboard lives, and the worker waits for it (never the
// other way round).
#pragma once

#include "keys/IClipboard.h"

#include <memory>
#include <thread>

class WindowClipboard final : public IClipboard {
public:
    // Made on the UI thread: the one the calls are carried out on.
    WindowClipboard();

    std::optional<std::string> GetText() override;
    bool SetText(const std::string& utf8) override;
    void Clear() override;
    // From now on every call fails at once: the loop that would carry it out has ended.
    void Close();

private:
    struct Shared;
    std::thread::id m_uiThread;
    std::shared_ptr<Shared> m_shared;
};
