// The main window over a real controller, database and emulated keyboard, on the offscreen backend,
// with its modal questions answered by the test.
#pragma once

#include "app/KeyboardController.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "platform/AutoStart.h"
#include "platform/LanguageText.h"
#include "platform/Settings.h"
#include "sim/KeyboardEmulator.h"
#include "store/ProfileDatabase.h"
#include "tests/platform/TestFolder.h"
#include "ui/KeyboardDlg.h"

#include "TavikUI/MControlFont.h"
#include "TavikUI/Manager.h"
#include "TavikUI/OffscreenBackend.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A sound source that plays a steady tone: every packet holds `m_sample` in each slot.
class ToneSource final : public IAudioSource {
public:
    explicit ToneSource(int16_t sample) : m_sample(sample) {}
    bool Open(int, WaveFormat& format) override {
        format = {2, 48000, 16, 4, 192000};
        return true;
    }
    bool Read(int periodMs, std::vector<int16_t>& samples) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        samples.assign(64, m_sample);
        return true;
    }
    void Close() override {}

private:
    int16_t m_sample;
};

class TestHost final : public IWindowHost {
public:
    std::unique_ptr<IAudioSource> OpenAudioSource() override {
        ++m_audioOpens;
        return std::make_unique<ToneSource>(m_toneSample);
    }
    int m_audioOpens = 0;
    int16_t m_toneSample = -32768;

    bool TrayAvailable() override { return m_tray; }
    void Quit(int code) override { m_quits.push_back(code); }
    void OpenAddress(const std::string& address) override { m_opened.push_back(address); }
    // Answers at once with the test's choice (nothing: cancelled).
    void ChooseFile(const FileRequest& request, FileChosen done) override {
        m_fileRequests.push_back(request);
        done(m_chosenFile);
    }

    bool m_tray = true;
    std::optional<std::string> m_chosenFile;
    std::vector<FileRequest> m_fileRequests;
    std::vector<int> m_quits;
    std::vector<std::string> m_opened;
};

// The window with its message boxes and close-behaviour dialog scripted.
class TestWindow final : public KeyboardDlg {
public:
    using KeyboardDlg::KeyboardDlg;

    unsigned AskMessageBox(int title, int text, MessageBoxStyle style) override {
        m_asked.push_back({title, text, style});
        if (m_answers.empty()) return MESSAGE_BOX_SECOND;
        const unsigned answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // Counted instead of shown when m_countWaitDialogs is set: a real one waits for a worker to close it.
    void RunWaitDialog() override {
        ++m_waitDialogs;
        if (!m_countWaitDialogs) KeyboardDlg::RunWaitDialog();
    }
    void ShowTextMessage(int title, const std::wstring& text) override { m_texts.push_back({title, text}); }
    unsigned AskTextQuestion(int title, const std::wstring& text, MessageBoxStyle style) override {
        m_questions.push_back({title, text, style});
        if (m_answers.empty()) return MESSAGE_BOX_SECOND;
        const unsigned answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void RunCloseBehaviourDialog() override {
        ++m_closeDialogs;
        if (m_closeChoice) m_closeChoice();
    }
    // The menu is only recorded; the test sends the chosen command as the menu would.
    void RunPopupMenu(unsigned message, const std::vector<MenuChoice>& items) override {
        m_menus.push_back({message, items});
    }
    bool RunCustomKeyDialog(int keyCode, KeyFunction kind) override {
        m_customKeyDialogs.push_back({keyCode, kind});
        return m_customKeyChoice && m_customKeyChoice(Controller()->Keys().AssignmentDialog(keyCode, kind));
    }

    bool RunProgramListDialog(int profileId) override {
        m_programListDialogs.push_back(profileId);
        return m_programListChoice && m_programListChoice(profileId);
    }

    struct Asked {
        int title, text;
        MessageBoxStyle style;
    };
    std::vector<Asked> m_asked;
    struct Told {
        int title;
        std::wstring text;
    };
    std::vector<Told> m_texts; // messages with a text of their own (file errors)
    struct Question {
        int title;
        std::wstring text;
        MessageBoxStyle style;
    };
    std::vector<Question> m_questions; // questions with a text of their own
    std::deque<unsigned> m_answers;
    std::function<void()> m_closeChoice; // what the user does in the close-behaviour dialog
    int m_closeDialogs = 0;
    int m_waitDialogs = 0;
    bool m_countWaitDialogs = false;
    struct Menu {
        unsigned message;
        std::vector<MenuChoice> items;
    };
    std::vector<Menu> m_menus;
    std::vector<std::pair<int, KeyFunction>> m_customKeyDialogs;
    // What the user does in the assignment dialog: true when it stored an assignment.
    std::function<bool(CustomKeyModel)> m_customKeyChoice;
    std::vector<int> m_programListDialogs;
    // What the user does in the program list dialog of a profile: true when it stored a list.
    std::function<bool(int profileId)> m_programListChoice;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
        SetCurrentLanguage(1033);
        auto backend = std::make_unique<TavikUI::OffscreenBackend>();
        backend->SetDesktopScale(m_scale);
        m_backend = backend.get();
        ASSERT_TRUE(TavikUI::Manager::InitGdiplus(std::move(backend)));
        TavikUI::Manager::SetModuleFolder(L"" MOLVANE_BINARY_DIR "/bin/");
        ASSERT_TRUE(MakeDirectoryPath(GetDatabaseFolder()));
        m_window = std::make_unique<TestWindow>(m_host);
        m_controller = std::make_unique<KeyboardController>(m_db, m_link, *m_window, &m_clock);
        m_window->Attach(m_controller.get());
        const ServiceOutcome loaded = m_controller->LoadCatalogueAndLayout();
        ASSERT_TRUE(loaded.Ok()) << loaded.m_reason;
        m_controller->LoadPages(LOAD_ALL);
        ASSERT_TRUE(m_window->CreateMainWindow(false));
        Pump();
    }
    void TearDown() override {
        if (m_controller) m_controller->Stop();
        if (m_window) m_window->Attach(nullptr);
        m_controller.reset();
        m_window.reset();
        m_db.Close();
        TavikUI::Manager::UnInitGdiplus();
        TavikUI::Manager::SetModuleFolder(L"");
        SetCurrentLanguage(1033);
    }

    // Plugs the emulated keyboard and lets the worker scan it.
    void PlugKeyboard() {
        ASSERT_TRUE(m_emulator.Plug(ConnectionModeCode::Cable));
        m_controller->Start();
        m_controller->QueueJob(JOB_RESCAN);
        ASSERT_TRUE(m_controller->WaitUntilIdle(std::chrono::seconds(10)));
        Pump();
    }
    static void Pump() { TavikUI::Manager::PumpPending(); }

    TavikUI::MControlFont* Font(unsigned id, unsigned page = 0) {
        TavikUI::MControl* c = page ? m_window->GetControl(page)->GetControl(id) : m_window->GetControl(id);
        return dynamic_cast<TavikUI::MControlFont*>(c);
    }

    int m_scale = 1; // device pixels per window pixel, set before SetUp
    TestFolder m_folder;
    TavikUI::OffscreenBackend* m_backend = nullptr;
    VirtualPacingClock m_clock;
    KeyboardEmulator m_emulator{KeyboardEmulator::DefaultModes(), &m_clock};
    DeviceLink m_link{m_emulator.CreateBackend(), &m_clock};
    ProfileDatabase m_db;
    TestHost m_host;
    std::unique_ptr<TestWindow> m_window;
    std::unique_ptr<KeyboardController> m_controller;
};
