// The KDE Plasma focus source: KWin offers no focus signal on D-Bus, so a small KWin script is
// loaded through KWin's scripting interface, and the script calls this object on every activation.
#include "focus/DesktopBus.h"
#include "focus/FocusSources.h"
#include "focus/ProcessExe.h"
#include "platform/FileIo.h"
#include "platform/Folders.h"
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kKWinName = "org.kde.KWin";
constexpr const char* kObjectPath = "/example/molvane/Molvane/KWinFocus";
constexpr const char* kObjectInterface = "example.molvane.Molvane.KWinFocus";
constexpr const char* kServicePlaceholder = "@MOLVANE_SERVICE@";
// The script's name in KWin and its copy's name, followed by the pid of the process that loaded it.
constexpr const char* kPluginPrefix = "molvane-focus-";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy this user's earlier process of the same pid left: a plain file of ours, not a link and
// not linked elsewhere; anything else under the name stays, and the new copy is not written.
void RemoveOwnLeftover(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && st.st_nlink == 1)
        unlink(path.c_str());
}

class KWinFocusSource final : public BusFocusSource {
public:
    KWinFocusSource(sd_bus* bus, FocusChanged changed) : BusFocusSource(bus, std::move(changed)) {}
    ~KWinFocusSource() override {
        // A KWin that went away has forgotten the script already.
        if (m_scriptLoaded && !m_desktopOwner.empty())
            CallScripting("unloadScript", nullptr, "s", m_pluginName.c_str());
        if (!m_scriptPath.empty()) unlink(m_scriptPath.c_str());
        sd_bus_slot_unref(m_object);
        sd_bus_slot_unref(m_ownerWatch);
        sd_bus_flush_close_unref(m_bus);
    }
    KWinFocusSource(const KWinFocusSource&) = delete;
    KWinFocusSource& operator=(const KWinFocusSource&) = delete;

    bool Start(std::string& whyNot) {
        std::string owner = BusNameOwner(m_bus, kKWinName);
        if (owner.empty()) {
            whyNot = "KWin is not on the session bus (this is not a KDE Plasma session)";
            return false;
        }
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Activated", "sss", "", Activated, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        if (sd_bus_add_object_vtable(m_bus, &m_object, kObjectPath, kObjectInterface, table, this) < 0 ||
            !WatchDesktop(kKWinName, std::move(owner))) {
            whyNot = "cannot offer the object KWin's script calls on the session bus";
            return false;
        }
        UnloadLeftovers();
        if (!WriteScript(whyNot) || !LoadScript(whyNot)) return false;
        // The script reports the window active when it starts: that call belongs to the start.
        return FinishStart();
    }

    const char* Name() const override { return "KWin"; }

private:
    // A KWin that restarted has forgotten the script; the copy written at the start still names this
    // connection, so it is only loaded and run again, and its first report is the focus of now.
    bool Rejoin() override {
        m_scriptLoaded = false;
        std::string whyNot;
        return LoadScript(whyNot);
    }

    // A copy of the shipped script with this connection's bus name in it, in the user's runtime folder.
    bool WriteScript(std::string& whyNot) {
        const std::string shipped = GetModuleFolder() + kKWinFocusScript;
        std::string script = ReadText(shipped);
        const char* unique = nullptr;
        if (script.find(kServicePlaceholder) == std::string::npos ||
            sd_bus_get_unique_name(m_bus, &unique) < 0) {
            whyNot = "the KWin script " + shipped + " is missing or damaged; reinstall Molvane";
            return false;
        }
        for (size_t at = 0; (at = script.find(kServicePlaceholder, at)) != std::string::npos;)
            script.replace(at, std::string(kServicePlaceholder).size(), unique);
        m_pluginName = kPluginPrefix + std::to_string(getpid());
        // KWin runs whatever this file says: it goes where only this user can write, and is always
        // a new file, never one that was there already (nor through a link under its name).
        const std::string folder = GetPrivateRuntimeFolder();
        if (folder.empty()) {
            whyNot = "there is no private runtime folder to write the KWin script to";
            return false;
        }
        m_scriptPath = folder + m_pluginName + ".js";
        RemoveOwnLeftover(m_scriptPath);
        const int fd = open(m_scriptPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && WriteAll(fd, script.data(), script.size());
        if (fd >= 0) close(fd);
        if (!written) {
            whyNot = "cannot write the KWin script to " + m_scriptPath;
            if (fd >= 0) unlink(m_scriptPath.c_str());
            m_scriptPath.clear();
            return false;
        }
        return true;
    }

    // A Molvane that died without unloading its script leaves it calling a bus name that is gone,
    // on every activation until KWin restarts; the copy it left names it.
    void UnloadLeftovers() {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(GetPrivateRuntimeFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kPluginPrefix, 0) != 0 || name.size() < 4 || name.substr(name.size() - 3) != ".js")
                continue;
            const std::string plugin = name.substr(0, name.size() - 3);
            const pid_t pid = ParsePid(plugin.substr(std::string(kPluginPrefix).size()));
            struct stat file;
            if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH ||
                lstat(entry.path().c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != getuid())
                continue;
            CallScripting("unloadScript", nullptr, "s", plugin.c_str());
            unlink(entry.path().c_str());
        }
    }

    // loadScript, then run on the script's object, whose path changed between Plasma 5 and 6.
    bool LoadScript(std::string& whyNot) {
        int id = LoadScriptOnce();
        if (id < 0) {
            // A script of this name left behind by an earlier process with the same pid.
            CallScripting("unloadScript", nullptr, "s", m_pluginName.c_str());
            id = LoadScriptOnce();
        }
        if (id < 0) {
            whyNot = "KWin refused to load the focus script (org.kde.kwin.Scripting.loadScript)";
            return false;
        }
        m_scriptLoaded = true;
        for (const std::string& path : {"/Scripting/Script" + std::to_string(id), "/" + std::to_string(id)}) {
            sd_bus_error error = SD_BUS_ERROR_NULL;
            const int r = sd_bus_call_method(m_bus, kKWinName, path.c_str(), "org.kde.kwin.Script", "run",
                                             &error, nullptr, "");
            sd_bus_error_free(&error);
            if (r >= 0) return true;
        }
        whyNot = "KWin loaded the focus script but would not run it";
        return false;
    }

    int LoadScriptOnce() {
        sd_bus_message* reply = nullptr;
        int id = -1;
        if (CallScripting("loadScript", &reply, "ss", m_scriptPath.c_str(), m_pluginName.c_str()) >= 0 &&
            sd_bus_message_read(reply, "i", &id) <= 0)
            id = -1;
        sd_bus_message_unref(reply);
        return id;
    }

    template <typename... Args> int CallScripting(const char* method, sd_bus_message** reply, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* call = nullptr;
        int r = sd_bus_message_new_method_call(m_bus, &call, kKWinName, "/Scripting",
                                               "org.kde.kwin.Scripting", method);
        if (r >= 0) r = sd_bus_message_append(call, args...);
        if (r >= 0) r = sd_bus_call(m_bus, call, kDesktopCallTimeoutUsec, &error, reply);
        sd_bus_message_unref(call);
        sd_bus_error_free(&error);
        return r;
    }

    static int Activated(sd_bus_message* m, void* userdata, sd_bus_error* error) {
        auto* self = static_cast<KWinFocusSource*>(userdata);
        // Anyone on the session bus could call; only KWin's word counts.
        const char* sender = sd_bus_message_get_sender(m);
        if (!sender || self->m_desktopOwner.empty() || self->m_desktopOwner != sender)
            return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only KWin reports the focus");
        const char *resourceClass = nullptr, *resourceName = nullptr, *pid = nullptr;
        const int r = sd_bus_message_read(m, "sss", &resourceClass, &resourceName, &pid);
        if (r < 0) return r;
        FocusedProgram now;
        now.m_windowClass = resourceClass;
        now.m_instance = resourceName;
        now.m_pid = ParsePid(pid);
        now.m_exePath = ExePathOf(now.m_pid);
        self->Take(std::move(now));
        return sd_bus_reply_method_return(m, "");
    }

    sd_bus_slot* m_object = nullptr;
    std::string m_pluginName, m_scriptPath;
    bool m_scriptLoaded = false;
};

} // namespace

std::unique_ptr<IFocusSource> OpenKWinFocusSource(FocusChanged changed, std::string& whyNot) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        whyNot = "no session bus to reach KWin on";
        return nullptr;
    }
    auto source = std::make_unique<KWinFocusSource>(bus, std::move(changed));
    if (!source->Start(whyNot)) return nullptr;
    return source;
}
