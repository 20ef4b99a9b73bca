// The file choosers one after the other: the desktop portal (a fake one on a private bus), zenity (a
// script standing in for it) and the path dialog of our own, with cancel doing nothing anywhere.
#include "tests/ui/PrivateBus.h"
#include "tests/ui/WindowTestSupport.h"

#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"
#include "store/ExchangeFile.h"
#include "ui/FileChooser.h"
#include "ui/dialogs/FilePathDlg.h"

#include "TavikUI/MEdit.h"
#include "TavikUI/MRender.h"

#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace TavikUI;
using namespace std::chrono_literals;

namespace {

// The desktop's side: answers OpenFile and SaveFile with a request object, then its Response.
class FakePortal {
public:
    FakePortal(uint32_t response, std::string uri)
        : m_response(response), m_uri(std::move(uri)), m_service([this](sd_bus* bus) {
              static const sd_bus_vtable table[] = {
                  SD_BUS_VTABLE_START(0),
                  SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", Answer, SD_BUS_VTABLE_UNPRIVILEGED),
                  SD_BUS_METHOD("SaveFile", "ssa{sv}", "o", Answer, SD_BUS_VTABLE_UNPRIVILEGED),
                  SD_BUS_VTABLE_END,
              };
              return sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/portal/desktop",
                                              "org.freedesktop.portal.FileChooser", table, this) >= 0 &&
                     sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) >= 0;
          }) {}

    bool Ready() const { return m_service.Ready(); }
    struct Asked {
        std::string method, title, filterName, pattern, currentName;
    };
    Asked Last() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    static int Answer(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& portal = *static_cast<FakePortal*>(self);
        Asked asked;
        asked.method = sd_bus_message_get_member(m);
        const char *parent = "", *title = "", *token = "";
        sd_bus_message_read(m, "ss", &parent, &title);
        asked.title = title;
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = "";
            sd_bus_message_read(m, "s", &key);
            const std::string name = key;
            if (name == "handle_token" || name == "current_name") {
                const char* value = "";
                sd_bus_message_read(m, "v", "s", &value);
                if (name == "handle_token")
                    token = value;
                else
                    asked.currentName = value;
            } else if (name == "filters") {
                const char *filterName = "", *pattern = "";
                uint32_t kind = 0;
                sd_bus_message_enter_container(m, 'v', "a(sa(us))");
                sd_bus_message_enter_container(m, 'a', "(sa(us))");
                sd_bus_message_enter_container(m, 'r', "sa(us)");
                sd_bus_message_read(m, "s", &filterName);
                sd_bus_message_enter_container(m, 'a', "(us)");
                sd_bus_message_read(m, "(us)", &kind, &pattern);
                asked.filterName = filterName;
                asked.pattern = pattern;
                sd_bus_message_exit_container(m);
                while (sd_bus_message_skip(m, "a(us)") > 0) {
                }
                sd_bus_message_exit_container(m);
                while (sd_bus_message_skip(m, "(sa(us))") > 0) {
                }
                sd_bus_message_exit_container(m);
                sd_bus_message_exit_container(m);
            } else {
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        std::string sender = sd_bus_message_get_sender(m) + 1;
        std::replace(sender.begin(), sender.end(), '.', '_');
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        {
            std::lock_guard lock(portal.m_mutex);
            portal.m_asked = asked;
        }
        int r = sd_bus_reply_method_return(m, "o", handle.c_str());
        if (r < 0) return r;
        sd_bus* bus = sd_bus_message_get_bus(m);
        return sd_bus_emit_signal(bus, handle.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}",
                                  portal.m_response, 1, "uris", "as", 1, portal.m_uri.c_str());
    }

    uint32_t m_response;
    std::string m_uri;
    std::mutex m_mutex;
    Asked m_asked;
    BusService m_service; // last: its thread stops before the members it touches go
};

// PATH pointing at a folder the test fills, restored afterwards.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& folder) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        if (const char* old = std::getenv("PATH")) m_old = old;
        setenv("PATH", folder.c_str(), 1);
    }
    ~ProgramFolder() { setenv("PATH", m_old.c_str(), 1); }
    // A stand-in for zenity: records its arguments, prints `output`, exits with `code`.
    void AddZenity(const std::string& output, int code) const {
        const std::string path = m_folder + "/zenity";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$@\" > \"$0.args\"\n%s\nexit %d\n",
                     output.empty() ? "" : ("echo '" + output + "'").c_str(), code);
        std::fclose(f);
        chmod(path.c_str(), 0755);
    }
    std::string Arguments() const { return TestFolder::Read(m_folder + "/zenity.args"); }

private:
    std::string m_folder;
    std::string m_old;
};

// What the path dialog's user does: type into the field and press a key, when the dialog is up.
void AnswerPathDialog(std::function<void(FilePathDlg&)> act, std::string* shownPath = nullptr) {
    auto timer = std::make_shared<unsigned>(0);
    *timer = Manager::SetCallbackTimer(20, [timer, act, shownPath] {
        for (MWindow* window : Manager::GetWindows()) {
            auto* dialog = dynamic_cast<FilePathDlg*>(window);
            if (!dialog) continue;
            Manager::KillCallbackTimer(*timer);
            auto* edit = dynamic_cast<MEdit*>(dialog->GetControl(FilePathDlg::ID_PATH));
            if (shownPath && edit) *shownPath = MRender::ToUtf8(edit->GetEditText());
            act(*dialog);
            return;
        }
    });
}

void Type(FilePathDlg& dialog, const std::string& path, unsigned key) {
    auto* edit = dynamic_cast<MEdit*>(dialog.GetControl(FilePathDlg::ID_PATH));
    edit->SetEditText(MRender::FromUtf8(path).c_str());
    Manager::PostMessage(dialog.GetSafeHwnd(), WM_KEYDOWN, key, 1);
}

class FileChooserTest : public WindowTest {
protected:
    // Runs one request through the default chain and pumps the loop until it is answered.
    std::optional<std::optional<std::string>> Choose(const FileRequest& request) {
        FileChooser chooser;
        chooser.SetOwner(m_window->GetSafeHwnd());
        std::optional<std::optional<std::string>> answer;
        chooser.Choose(request, [&answer](std::optional<std::string> path) { answer = path; });
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!answer && std::chrono::steady_clock::now() < until) {
            Pump();
            std::this_thread::sleep_for(2ms);
        }
        return answer;
    }
    static bool PathDialogOpen() {
        for (MWindow* window : Manager::GetWindows())
            if (dynamic_cast<FilePathDlg*>(window)) return true;
        return false;
    }
};

FileRequest ExportRequest(std::string name) {
    FileRequest request = ExchangeFileRequest(ExchangeFileKind::ExportProfile);
    request.m_suggestedName = std::move(name);
    return request;
}

} // namespace

// Catches a portal answer that is lost, misread (escaped characters), or followed by another dialog, a
// cancel that falls through to the next chooser, and filters or names the portal never receives.
TEST_F(FileChooserTest, PortalAnswersFirst) {
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    ProgramFolder programs(m_folder.Path("bin"));
    programs.AddZenity("/from/zenity.xml", 0); // there, but the portal comes first
    const struct {
        const char* what;
        FileRequest request;
        uint32_t response;
        const char* uri;
        std::optional<std::string> expected;
        const char* method;
    } cases[] = {
        {"open", ExchangeFileRequest(ExchangeFileKind::ImportProfile), 0, "file:///home/u/My%20Keys.xml",
         "/home/u/My Keys.xml", "OpenFile"},
        {"save without extension", ExportRequest("Work"), 0, "file:///home/u/Work", "/home/u/Work.xml",
         "SaveFile"},
        {"save with its own extension", ExportRequest("Work"), 0, "file:///home/u/w.keys", "/home/u/w.keys",
         "SaveFile"},
        {"cancelled", ExchangeFileRequest(ExchangeFileKind::ImportMacro), 1, "", std::nullopt, "OpenFile"},
        {"ended otherwise", ExchangeFileRequest(ExchangeFileKind::ImportMacro), 2, "", std::nullopt,
         "OpenFile"},
        {"not a local file", ExchangeFileRequest(ExchangeFileKind::ImportMacro), 0, "https://x/y.xml",
         std::nullopt, "OpenFile"},
    };
    for (const auto& c : cases) {
        FakePortal portal(c.response, c.uri);
        ASSERT_TRUE(portal.Ready());
        const auto answer = Choose(c.request);
        ASSERT_TRUE(answer.has_value()) << c.what;
        EXPECT_EQ(*answer, c.expected) << c.what;
        EXPECT_FALSE(PathDialogOpen()) << c.what;
        EXPECT_EQ(programs.Arguments(), "") << c.what << ": zenity ran too";
        const FakePortal::Asked asked = portal.Last();
        EXPECT_EQ(asked.method, c.method) << c.what;
        EXPECT_EQ(asked.title, c.request.m_title) << c.what;
        EXPECT_EQ(asked.filterName, c.request.m_filters.at(0).m_name) << c.what;
        EXPECT_EQ(asked.pattern, "*.xml") << c.what;
        EXPECT_EQ(asked.currentName, c.request.m_suggestedName) << c.what;
    }
}

// Catches the chain stopping where no portal answers although zenity is there, a cancel in zenity
// opening our dialog anyway, and a zenity that cannot show itself leaving the user with nothing.
TEST_F(FileChooserTest, WithoutPortalZenityAnswers) {
    PrivateBus bus; // a bus, but nobody owns the portal's name on it
    ASSERT_TRUE(bus.Running());
    ProgramFolder programs(m_folder.Path("bin"));
    const struct {
        const char* what;
        const char* output;
        int code;
        std::optional<std::string> expected;
        bool pathDialog;
    } cases[] = {
        {"chosen", "/data/keys.xml", 0, "/data/keys.xml", false},
        {"cancelled", "", 1, std::nullopt, false},
        {"no display for it", "", 255, std::nullopt, true},
    };
    for (const auto& c : cases) {
        programs.AddZenity(c.output, c.code);
        bool dialogShown = false;
        AnswerPathDialog([&dialogShown](FilePathDlg& d) {
            dialogShown = true;
            Manager::PostMessage(d.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
        });
        const auto answer = Choose(ExchangeFileRequest(ExchangeFileKind::ImportProfile));
        ASSERT_TRUE(answer.has_value()) << c.what;
        EXPECT_EQ(*answer, c.expected) << c.what;
        EXPECT_EQ(dialogShown, c.pathDialog) << c.what;
        EXPECT_NE(programs.Arguments().find("--file-filter=Custom Key (*.xml) | *.xml"), std::string::npos)
            << programs.Arguments();
    }
}

// Catches a desktop with neither portal nor zenity leaving the user without a dialog, the path dialog
// forgetting the folder used last, a cancel that still answers a path, and a folder taken for a file.
TEST_F(FileChooserTest, WithoutPortalOrProgramThePathDialogAsks) {
    ProgramFolder programs(m_folder.Path("empty-bin"));
    setenv("HOME", m_folder.Root().c_str(), 1);
    const std::string keep =
        std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    const std::string folder = m_folder.Path("exports");
    std::filesystem::create_directories(folder);

    std::string shown;
    AnswerPathDialog([&folder](FilePathDlg& d) { Type(d, folder + "/mine", VK_RETURN); }, &shown);
    auto answer = Choose(ExportRequest("Work"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, folder + "/mine.xml");
    EXPECT_EQ(shown, m_folder.Root() + "/Work") << "starts at home with the offered name";

    // Next time it starts where the last file went; a folder alone is no answer, Escape then cancels.
    int returns = 0;
    AnswerPathDialog(
        [&folder, &returns](FilePathDlg& d) {
            Type(d, folder, VK_RETURN);
            ++returns;
            Manager::SetCallbackTimer(
                50, [&d] { Manager::PostMessage(d.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 1); });
        },
        &shown);
    answer = Choose(ExchangeFileRequest(ExchangeFileKind::ImportMacro));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(shown, folder + "/");
    EXPECT_EQ(returns, 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
}

// Catches addresses decoded wrongly or let through from elsewhere, and extensions added where they
// do not belong.
TEST(FileChooserPaths, AddressesAndExtensions) {
    const struct {
        const char* uri;
        const char* path;
    } uris[] = {
        {"file:///a/b.xml", "/a/b.xml"},
        {"file:///a%20b/%C3%A9.xml", "/a b/\xC3\xA9.xml"},
        {"file://localhost/x", "/x"},
        {"file://otherhost/x", ""},
        {"http://a/b", ""},
        {"file:///bad%00name", ""},
        {"file:///100%", "/100%"},
        {"", ""},
    };
    for (const auto& u : uris)
        EXPECT_EQ(PathFromFileUri(u.uri), u.path) << u.uri;
    const FileRequest save = ExchangeFileRequest(ExchangeFileKind::ExportMacro);
    const FileRequest open = ExchangeFileRequest(ExchangeFileKind::ImportMacro);
    const struct {
        const FileRequest* request;
        const char* in;
        const char* out;
    } names[] = {
        {&save, "/a/m", "/a/m.xml"},     {&save, "/a/m.xml", "/a/m.xml"}, {&save, "/a.b/m", "/a.b/m.xml"},
        {&save, "/a/m.old", "/a/m.old"}, {&open, "/a/m", "/a/m"},
    };
    for (const auto& n : names)
        EXPECT_EQ(WithFilterExtension(*n.request, n.in), n.out) << n.in;
}

// Catches a filter name left in English in another language, or one naming a pattern other than
// the one the chooser filters by.
TEST(FileChooserPaths, FilterNamesFollowTheLanguage) {
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    for (ExchangeFileKind kind : {ExchangeFileKind::ExportProfile, ExchangeFileKind::ImportProfile,
                                  ExchangeFileKind::ExportMacro, ExchangeFileKind::ImportMacro}) {
        std::string names[2];
        for (int i : {0, 1}) {
            SetCurrentLanguage(i == 0 ? 1033 : 2052);
            const FileRequest request = ExchangeFileRequest(kind);
            ASSERT_EQ(request.m_filters.size(), 1u);
            ASSERT_EQ(request.m_filters[0].m_patterns, std::vector<std::string>{"*.xml"});
            names[i] = request.m_filters[0].m_name;
            EXPECT_NE(names[i].find("(*.xml)"), std::string::npos) << names[i];
        }
        EXPECT_NE(names[0], names[1]) << "filter of kind " << static_cast<int>(kind) << " is not translated";
    }
    SetCurrentLanguage(1033);
    SetModuleFolder("");
}

// Catches an import or export failure that is silent, does not say which file, or says the wrong
// reason, a message after one that worked, and a failed import that leaves a profile behind.
TEST_F(WindowTest, FileErrorsNameTheFileAndTheReason) {
    ProfileService& profiles = m_controller->Profiles();
    const std::string good = m_folder.Path("Good.xml");
    ASSERT_TRUE(profiles.ExportProfile(0, good).Ok());
    const std::string notXml = m_folder.Write("Notes.xml", "this is not markup");
    const std::string huge = m_folder.Write("Huge.xml", std::string(kMaxExchangeFileBytes + 1, ' '));
    const struct {
        const char* what;
        std::function<ServiceOutcome()> run;
        std::string path;
        int title, reason; // 0: no message
    } cases[] = {
        {"import works", [&] { return profiles.ImportProfile(good, nullptr); }, good, 0, 0},
        {"missing", [&] { return profiles.ImportProfile(m_folder.Path("Gone.xml"), nullptr); },
         m_folder.Path("Gone.xml"), TXT_IMPORT_PROFILE_TITLE, TXT_FILE_MISSING},
        {"not an exchange file", [&] { return profiles.ImportProfile(notXml, nullptr); }, notXml,
         TXT_IMPORT_PROFILE_TITLE, TXT_FILE_NOT_EXCHANGE},
        {"too large", [&] { return profiles.ImportProfile(huge, nullptr); }, huge, TXT_IMPORT_PROFILE_TITLE,
         TXT_FILE_TOO_LARGE},
        {"macro from a profile file", [&] { return m_controller->Macros().ImportMacro(good); }, good,
         TXT_IMPORT_MACRO_TITLE, TXT_FILE_NOT_EXCHANGE},
        {"unwritable place", [&] { return profiles.ExportProfile(0, m_folder.Path("no/such/dir/Out.xml")); },
         m_folder.Path("no/such/dir/Out.xml"), TXT_EXPORT_PROFILE_TITLE, TXT_FILE_WRITE_FAILED},
    };
    for (const auto& c : cases) {
        m_window->m_texts.clear();
        m_window->m_asked.clear();
        const size_t before = profiles.Items().size();
        m_window->ShowFileOutcome(c.path, c.run());
        EXPECT_TRUE(m_window->m_asked.empty()) << c.what;
        if (c.reason == 0) {
            EXPECT_TRUE(m_window->m_texts.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(profiles.Items().size(), before) << c.what << ": something was imported";
        ASSERT_EQ(m_window->m_texts.size(), 1u) << c.what;
        EXPECT_EQ(m_window->m_texts[0].title, c.title) << c.what;
        const std::wstring name = MRender::FromUtf8(c.path.substr(c.path.rfind('/') + 1));
        const std::wstring& text = m_window->m_texts[0].text;
        EXPECT_NE(text.find(name), std::wstring::npos) << c.what;
        EXPECT_NE(text.find(MRender::FromUtf8(LoadText(c.reason))), std::wstring::npos) << c.what;
    }
}
