// The desktop portal's FileChooser over sd-bus: the call returns a request object at once, and the
// answer comes later as that object's Response signal. The bus connection's descriptor is watched
// by the toolkit's loop, so nothing here waits.
#include "ui/FileChooser.h"

#include "TavikUI/Manager.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <poll.h>
#include <systemd/sd-bus.h>

namespace {

// The portal's bus name and object path; kPortalPath also begins every request object path that
// Start builds.
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// a(sa(us)): each filter's name and its glob patterns (kind 0).
int AppendFilter(sd_bus_message* m, const FileFilter& filter) {
    int r;
    // Each step's result lands in r, and the || chain stops at the first negative one, which is
    // returned unchanged. The struct opened here is closed last, after the pattern array.
    if ((r = sd_bus_message_open_container(m, 'r', "sa(us)")) < 0 ||
        (r = sd_bus_message_append(m, "s", filter.m_name.c_str())) < 0 ||
        (r = sd_bus_message_open_container(m, 'a', "(us)")) < 0)
        return r;
    // Every pattern is sent with kind 0, the glob kind. A filter with no patterns still gets an
    // empty array.
    for (const std::string& pattern : filter.m_patterns)
        if ((r = sd_bus_message_append(m, "(us)", 0u, pattern.c_str())) < 0) return r;
    if ((r = sd_bus_message_close_container(m)) < 0) return r;
    return sd_bus_message_close_container(m);
}

int AppendBytes(sd_bus_message* m, const char* key, const std::string& text) {
    // Folder names travel as NUL-terminated bytes: a file name need not be valid UTF-8.
    int r;
    // The dict entry is opened by hand because a byte array inside a variant needs its own
    // containers. The length counts the trailing NUL, so "/home" is sent as 6 bytes.
    if ((r = sd_bus_message_open_container(m, 'e', "sv")) < 0 ||
        (r = sd_bus_message_append(m, "s", key)) < 0 ||
        (r = sd_bus_message_open_container(m, 'v', "ay")) < 0 ||
        (r = sd_bus_message_append_array(m, 'y', text.c_str(), text.size() + 1)) < 0 ||
        (r = sd_bus_message_close_container(m)) < 0)
        return r;
    return sd_bus_message_close_container(m);
}

int AppendOptions(sd_bus_message* m, const FileRequest& request, const std::string& token,
                  const std::string& folder) {
    int r;
    // handle_token lets the portal name the request object from our token, which is the path Start
    // listens on before calling.
    if ((r = sd_bus_message_open_container(m, 'a', "{sv}")) < 0 ||
        (r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str())) < 0 ||
        (r = sd_bus_message_append(m, "{sv}", "modal", "b", 1)) < 0)
        return r;
    // "filters" carries every filter, and "current_filter" repeats the first one, so the first
    // entry of m_filters is the one preselected.
    if (!request.m_filters.empty()) {
        if ((r = sd_bus_message_open_container(m, 'e', "sv")) < 0 ||
            (r = sd_bus_message_append(m, "s", "filters")) < 0 ||
            (r = sd_bus_message_open_container(m, 'v', "a(sa(us))")) < 0 ||
            (r = sd_bus_message_open_container(m, 'a', "(sa(us))")) < 0)
            return r;
        for (const FileFilter& filter : request.m_filters)
            if ((r = AppendFilter(m, filter)) < 0) return r;
        // These close the filter array, then the variant, then the dict entry: the reverse of the
        // order they were opened.
        if ((r = sd_bus_message_close_container(m)) < 0 || (r = sd_bus_message_close_container(m)) < 0 ||
            (r = sd_bus_message_close_container(m)) < 0)
            return r;
        if ((r = sd_bus_message_open_container(m, 'e', "sv")) < 0 ||
            (r = sd_bus_message_append(m, "s", "current_filter")) < 0 ||
            (r = sd_bus_message_open_container(m, 'v', "(sa(us))")) < 0 ||
            (r = AppendFilter(m, request.m_filters.front())) < 0 ||
            (r = sd_bus_message_close_container(m)) < 0 || (r = sd_bus_message_close_container(m)) < 0)
            return r;
    }
    // current_name is sent only for Save; an Open request sends no suggested name.
    if (request.m_mode == FileRequest::Mode::Save &&
        (r = sd_bus_message_append(m, "{sv}", "current_name", "s", request.m_suggestedName.c_str())) < 0)
        return r;
    // With an empty folder the key is left out, so the portal picks its own starting place.
    if (!folder.empty() && (r = AppendBytes(m, "current_folder", folder)) < 0) return r;
    return sd_bus_message_close_container(m);
}

// The first address of the Response's "uris", or empty.
std::string FirstUri(sd_bus_message* m) {
    // A parse failure ends the walk and returns whatever was found so far, which is empty if
    // "uris" had not been read yet.
    std::string uri;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return uri;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = "";
        if (sd_bus_message_read(m, "s", &key) < 0) break;
        // Any other key has its variant skipped, so the loop can reach the next entry.
        if (std::string(key) == "uris" && sd_bus_message_enter_container(m, 'v', "as") > 0) {
            char** uris = nullptr;
            if (sd_bus_message_read_strv(m, &uris) >= 0 && uris) {
                // Only the first address is kept, and the empty check keeps the first one if
                // "uris" appears twice. The whole allocated string array is then freed.
                if (uris[0] && uri.empty()) uri = uris[0];
                for (char** u = uris; *u; ++u)
                    free(*u);
                free(uris);
            }
            sd_bus_message_exit_container(m);
        } else if (sd_bus_message_skip(m, "v") < 0) {
            break;
        }
        sd_bus_message_exit_container(m);
    }
    return uri;
}

class PortalFileChooser final : public IFileChooserWay {
public:
    // Closing drops the bus slots and the loop registrations, so no callback can reach a destroyed
    // object.
    ~PortalFileChooser() override { Close(); }

    void Start(const FileRequest& request, const std::string& folder, ChooserDone done) override {
        // A new Start discards any running request: its bus and slots go, and its old callback is
        // replaced without being called.
        Close();
        m_done = std::move(done);
        // Failures here answer Unavailable synchronously, from inside Start.
        if (sd_bus_open_user(&m_bus) < 0) {
            m_bus = nullptr;
            Answer(ChooserAnswer::Unavailable, {});
            return;
        }
        const char* unique = nullptr;
        if (sd_bus_get_unique_name(m_bus, &unique) < 0 || !unique || !*unique) {
            Answer(ChooserAnswer::Unavailable, {});
            return;
        }
        // The portal names the request object after our bus name and the token we give.
        std::string sender = unique + 1;
        std::replace(sender.begin(), sender.end(), '.', '_');
        // m_requests is never reset, so each request from this object gets a fresh token, such as
        // molvane1 and then molvane2.
        const std::string token = "molvane" + std::to_string(++m_requests);
        m_requestPath = std::string(kPortalPath) + "/request/" + sender + "/" + token;
        sd_bus_message* call = nullptr;
        const char* method = request.m_mode == FileRequest::Mode::Save ? "SaveFile" : "OpenFile";
        // Listening before asking: the answer can be quicker than the call's own reply.
        int r = Listen(m_requestPath);
        // Each step runs only if every earlier step succeeded. The local reference to call is
        // dropped afterwards either way.
        if (r >= 0)
            r = sd_bus_message_new_method_call(m_bus, &call, kPortal, kPortalPath, kChooserInterface, method);
        if (r >= 0) r = sd_bus_message_append(call, "ss", "", request.m_title.c_str());
        if (r >= 0) r = AppendOptions(call, request, token, folder);
        // A timeout of 0 uses the bus's default call limit, which ArmTimeout turns into a loop
        // timer.
        if (r >= 0) r = sd_bus_call_async(m_bus, &m_callSlot, call, &PortalFileChooser::OnReply, this, 0);
        sd_bus_message_unref(call);
        if (r < 0) {
            Answer(ChooserAnswer::Unavailable, {});
            return;
        }
        // Process runs at once because the queued call still has to be flushed; the watch alone
        // would wait for incoming data.
        const int fd = sd_bus_get_fd(m_bus);
        m_watchedFd = fd;
        TavikUI::Manager::AddFd(fd, POLLIN, [this](int, short) { Process(); });
        Process();
    }

    void Abandon() override { Close(); }

private:
    int Listen(const std::string& path) {
        // The earlier match is released first, so only one Response path is matched at a time.
        m_responseSlot = sd_bus_slot_unref(m_responseSlot);
        return sd_bus_match_signal_async(m_bus, &m_responseSlot, nullptr, path.c_str(), kRequestInterface,
                                         "Response", &PortalFileChooser::OnResponse, nullptr, this);
    }

    static int OnReply(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& chooser = *static_cast<PortalFileChooser*>(self);
        chooser.m_callSlot = sd_bus_slot_unref(chooser.m_callSlot);
        // No portal on the bus, or one without a file chooser: the next way asks.
        if (sd_bus_message_is_method_error(m, nullptr)) {
            chooser.Answer(ChooserAnswer::Unavailable, {});
            return 0;
        }
        const char* handle = "";
        // If the read fails, the path and match are left as they were.
        if (sd_bus_message_read(m, "o", &handle) >= 0 && chooser.m_requestPath != handle) {
            // An older portal ignores the token and names the object itself.
            chooser.m_requestPath = handle;
            (void)chooser.Listen(chooser.m_requestPath);
        }
        return 0;
    }

    static int OnResponse(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& chooser = *static_cast<PortalFileChooser*>(self);
        // A Response for any path other than the current request is ignored.
        if (chooser.m_requestPath != sd_bus_message_get_path(m)) return 0;
        // A reply that cannot be read counts as 2, so it ends as Cancelled. A 0 with no usable
        // address also ends as Cancelled, because the path is empty.
        uint32_t response = 2;
        if (sd_bus_message_read(m, "u", &response) < 0) response = 2;
        const std::string path = response == 0 ? PathFromFileUri(FirstUri(m)) : std::string();
        // 1 is the user's cancel, 2 an end some other way: neither asks again.
        chooser.Answer(path.empty() ? ChooserAnswer::Cancelled : ChooserAnswer::Chosen, path);
        return 0;
    }

    void Process() {
        if (!m_bus) return;
        // The answer can end this request (and start the next way) from inside the loop.
        sd_bus* bus = sd_bus_ref(m_bus);
        while (m_bus == bus && sd_bus_process(bus, nullptr) > 0) {
        }
        if (m_bus == bus) {
            // Queued outgoing messages are sent before control returns to the toolkit's loop.
            sd_bus_flush(bus);
            ArmTimeout();
        }
        sd_bus_unref(bus);
    }

    // The call's own time limit (a portal that never replies) needs the loop to come back.
    void ArmTimeout() {
        if (m_timer) TavikUI::Manager::KillCallbackTimer(m_timer);
        m_timer = 0;
        uint64_t at = 0;
        // UINT64_MAX means nothing is pending, so no timer is set.
        if (sd_bus_get_timeout(m_bus, &at) < 0 || at == UINT64_MAX) return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t nowUs =
            static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
        // at is an absolute monotonic time in microseconds. For example, 24500 µs left gives 24 +
        // 1 = 25 ms, rounded up so the timer does not fire just before the deadline. A passed
        // deadline gives 1 ms.
        const unsigned ms = at > nowUs ? static_cast<unsigned>((at - nowUs) / 1000u) + 1 : 1;
        // Once the chooser is destroyed, m_alive is gone, the lock fails, and the callback leaves
        // this untouched.
        std::weak_ptr<bool> alive = m_alive;
        m_timer = TavikUI::Manager::SetCallbackTimer(ms, [this, alive] {
            if (!alive.lock()) return;
            // The loop's timers repeat: this one has done its work once it ran.
            TavikUI::Manager::KillCallbackTimer(m_timer);
            m_timer = 0;
            Process();
        });
    }

    void Answer(ChooserAnswer answer, const std::string& path) {
        // The callback is taken out and everything is closed before it runs, so done may start a
        // new request on this object or destroy it.
        ChooserDone done = std::move(m_done);
        m_done = nullptr;
        Close();
        if (done) done(answer, path);
    }

    // Close can be repeated safely on an already-closed chooser, and it never calls m_done.
    void Close() {
        if (m_timer) TavikUI::Manager::KillCallbackTimer(m_timer);
        m_timer = 0;
        if (m_watchedFd >= 0) TavikUI::Manager::RemoveFd(m_watchedFd);
        m_watchedFd = -1;
        m_callSlot = sd_bus_slot_unref(m_callSlot);
        m_responseSlot = sd_bus_slot_unref(m_responseSlot);
        // The flush sends anything still queued before the connection closes; the call returns
        // null, which clears m_bus.
        if (m_bus) m_bus = sd_bus_flush_close_unref(m_bus);
    }

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_callSlot = nullptr;
    sd_bus_slot* m_responseSlot = nullptr;
    std::string m_requestPath;
    ChooserDone m_done;
    // This is -1 whenever no descriptor is registered with the loop.
    int m_watchedFd = -1;
    unsigned m_timer = 0;
    unsigned m_requests = 0;
};

} // namespace

// The new chooser has no request running until Start is called.
std::unique_ptr<IFileChooserWay> MakePortalFileChooser() {
    return std::make_unique<PortalFileChooser>();
}
