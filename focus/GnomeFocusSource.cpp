// The GNOME Shell focus source: the shell tells no other program which window has the focus, so
// Molvane ships a small extension that publishes it on the session bus; this reads it.
#include "focus/DesktopBus.h"
#include "focus/FocusSources.h"
#include "focus/ProcessExe.h"
#include "platform/Folders.h"

namespace {

constexpr const char* kShellName = "org.gnome.Shell";
constexpr const char* kExtensionName = "example.molvane.Molvane.ShellFocus";
constexpr const char* kExtensionPath = "/example/molvane/Molvane/ShellFocus";
constexpr const char* kExtensionInterface = "example.molvane.Molvane.ShellFocus";

// The extension's (app id, WM class, WM class instance, pid); false when the message holds
// anything else, which an extension of another version might send.
bool ReadFocused(sd_bus_message* m, FocusedProgram& program) {
    const char *appId = nullptr, *wmClass = nullptr, *instance = nullptr;
    uint32_t pid = 0;
    if (sd_bus_message_read(m, "(sssu)", &appId, &wmClass, &instance, &pid) <= 0) return false;
    program = {};
    // Native Wayland windows of some toolkits set no class; the shell's app id names them then.
    program.m_windowClass = *wmClass ? wmClass : appId;
    program.m_instance = instance;
    program.m_pid = pid <= static_cast<uint32_t>(INT32_MAX) ? static_cast<pid_t>(pid) : 0;
    program.m_exePath = ExePathOf(program.m_pid);
    return true;
}

class GnomeFocusSource final : public BusFocusSource {
public:
    GnomeFocusSource(sd_bus* bus, FocusChanged changed) : BusFocusSource(bus, std::move(changed)) {}
    ~GnomeFocusSource() override {
        sd_bus_slot_unref(m_signal);
        sd_bus_slot_unref(m_ownerWatch);
        sd_bus_flush_close_unref(m_bus);
    }
    GnomeFocusSource(const GnomeFocusSource&) = delete;
    GnomeFocusSource& operator=(const GnomeFocusSource&) = delete;

    bool Start(std::string& whyNot) {
        if (BusNameOwner(m_bus, kShellName).empty()) {
            whyNot = "GNOME Shell is not on the session bus (this is not a GNOME session)";
            return false;
        }
        std::string owner = BusNameOwner(m_bus, kExtensionName);
        if (owner.empty()) {
            whyNot = HowToEnable();
            return false;
        }
        if (!WatchDesktop(kExtensionName, std::move(owner))) {
            whyNot = "cannot listen to the focus extension on the session bus";
            return false;
        }
        if (!Subscribe(m_current)) {
            whyNot = std::string("the GNOME Shell extension ") + kGnomeFocusExtensionUuid +
                     " answered in a form this Molvane does not know; install the one that comes with it. " +
                     HowToEnable();
            return false;
        }
        return FinishStart();
    }

    const char* Name() const override { return "GNOME Shell"; }

    static std::string HowToEnable() {
        const std::string folder = GetModuleFolder() + kGnomeFocusExtensionFolder;
        return std::string("the GNOME Shell extension ") + kGnomeFocusExtensionUuid +
               " that reports the focused window is not enabled: copy it with `cp -r " + folder +
               " ~/.local/share/gnome-shell/extensions/`, log out and in again, then run `gnome-extensions "
               "enable " +
               kGnomeFocusExtensionUuid + "`";
    }

private:
    // Listens to the extension's present owner and reads the focus it holds; false when either fails.
    bool Subscribe(FocusedProgram& now) {
        // The signal is matched on the extension's unique name: a well-known sender name would
        // let any program that grabbed the name speak for the shell after the extension left.
        m_signal = sd_bus_slot_unref(m_signal);
        const std::string rule = "type='signal',sender='" + m_desktopOwner + "',path='" + kExtensionPath +
                                 "',interface='" + kExtensionInterface + "',member='FocusChanged'";
        if (sd_bus_add_match(m_bus, &m_signal, rule.c_str(), FocusChangedSignal, this) < 0) return false;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const int r = sd_bus_call_method(m_bus, m_desktopOwner.c_str(), kExtensionPath,
                                         "org.freedesktop.DBus.Properties", "Get", &error, &reply, "ss",
                                         kExtensionInterface, "Focused");
        const bool read =
            r >= 0 && sd_bus_message_enter_container(reply, 'v', "(sssu)") > 0 && ReadFocused(reply, now);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return read;
    }

    // The extension was turned on again, or the shell restarted with it.
    bool Rejoin() override {
        FocusedProgram now;
        if (!Subscribe(now)) return false;
        Take(std::move(now));
        return true;
    }

    static int FocusChangedSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<GnomeFocusSource*>(userdata);
        FocusedProgram now;
        if (ReadFocused(m, now)) self->Take(std::move(now));
        return 0;
    }

    sd_bus_slot* m_signal = nullptr;
};

} // namespace

std::unique_ptr<IFocusSource> OpenGnomeFocusSource(FocusChanged changed, std::string& whyNot) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        whyNot = "no session bus to reach GNOME Shell on";
        return nullptr;
    }
    auto source = std::make_unique<GnomeFocusSource>(bus, std::move(changed));
    if (!source->Start(whyNot)) return nullptr;
    return source;
}
