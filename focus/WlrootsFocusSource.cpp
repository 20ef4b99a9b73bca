// The focus source of wlroots compositors (sway, Hyprland, river, ...): the foreign toplevel
// protocol lists every window with its app_id and states; the focused one is the "activated" one.
#include "focus/FocusSources.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <wayland-client.h>

namespace {

constexpr uint32_t kManagerVersion = 3;

// One window of another client. Its events take effect together on `done`.
struct Toplevel {
    zwlr_foreign_toplevel_handle_v1* m_handle = nullptr;
    std::string m_appId, m_pendingAppId;
    bool m_activated = false, m_pendingActivated = false;
    uint64_t m_activatedAt = 0; // order of activation, when several claim to be active
};

class WlrootsFocusSource final : public IFocusSource {
public:
    WlrootsFocusSource(wl_display* display, FocusChanged changed)
        : m_display(display), m_changed(std::move(changed)) {}
    ~WlrootsFocusSource() override {
        for (const auto& toplevel : m_toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel->m_handle);
        if (m_manager) zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
        if (m_registry) wl_registry_destroy(m_registry);
        wl_display_disconnect(m_display);
    }
    WlrootsFocusSource(const WlrootsFocusSource&) = delete;
    WlrootsFocusSource& operator=(const WlrootsFocusSource&) = delete;

    // Binds the toplevel manager and reads the windows there are; false with the reason when the
    // compositor does not offer the protocol.
    bool Start(std::string& whyNot) {
        static const wl_registry_listener registryListener = {Global, GlobalRemove};
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &registryListener, this);
        if (wl_display_roundtrip(m_display) < 0) {
            whyNot = "the Wayland compositor closed the connection";
            return false;
        }
        if (!m_manager) {
            whyNot = "the Wayland compositor does not offer the wlroots toplevel protocol "
                     "(zwlr_foreign_toplevel_manager_v1), so the focused window cannot be followed";
            return false;
        }
        // The first round trip bound the manager; the second brings every window and its state.
        if (wl_display_roundtrip(m_display) < 0) {
            whyNot = "the Wayland compositor closed the connection";
            return false;
        }
        m_current = Focused();
        return true;
    }

    const char* Name() const override { return "wlroots"; }
    int Fd() const override { return wl_display_get_fd(m_display); }

    bool Dispatch() override {
        // The fd is watched by the owner's loop, so reading goes through prepare/read: what libwayland
        // had already queued is dispatched first, then only what the socket holds is read, never
        // waiting for more.
        while (wl_display_prepare_read(m_display) != 0) {
            if (wl_display_dispatch_pending(m_display) < 0) return false;
        }
        wl_display_flush(m_display);
        if (wl_display_read_events(m_display) < 0) return false;
        if (wl_display_dispatch_pending(m_display) < 0) return false;
        if (wl_display_get_error(m_display) != 0 || m_finished) return false;
        // The handles of closed windows are destroyed at once, not at the next wake-up.
        wl_display_flush(m_display);
        // Judged once the whole batch is in: the compositor deactivates the old window and activates
        // the new one in two `done`s, and the moment between them is no focus change.
        FocusedProgram now = Focused();
        if (!(now == m_current)) {
            m_current = std::move(now);
            if (m_changed) m_changed(m_current);
        }
        return true;
    }

    FocusedProgram Current() const override { return m_current; }

private:
    FocusedProgram Focused() const {
        const Toplevel* focused = nullptr;
        for (const auto& toplevel : m_toplevels) {
            if (toplevel->m_activated && (!focused || toplevel->m_activatedAt > focused->m_activatedAt))
                focused = toplevel.get();
        }
        FocusedProgram program;
        if (focused) program.m_windowClass = focused->m_appId;
        return program;
    }

    static WlrootsFocusSource* Self(void* data) { return static_cast<WlrootsFocusSource*>(data); }

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        WlrootsFocusSource* self = Self(data);
        if (self->m_manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        static const zwlr_foreign_toplevel_manager_v1_listener managerListener = {NewToplevel, Finished};
        self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(self->m_manager, &managerListener, self);
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}

    static void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                            zwlr_foreign_toplevel_handle_v1* handle) {
        static const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
            Ignore<const char*>,
            AppId,
            Ignore<wl_output*>,
            Ignore<wl_output*>,
            State,
            Done,
            Closed,
            Ignore<zwlr_foreign_toplevel_handle_v1*>,
        };
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->m_handle = handle;
        Self(data)->m_toplevels.push_back(std::move(toplevel));
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, Self(data));
    }
    static void Finished(void* data, zwlr_foreign_toplevel_manager_v1*) { Self(data)->m_finished = true; }

    template <typename T> static void Ignore(void*, zwlr_foreign_toplevel_handle_v1*, T) {}

    auto Position(zwlr_foreign_toplevel_handle_v1* handle) {
        return std::find_if(m_toplevels.begin(), m_toplevels.end(),
                            [handle](const auto& toplevel) { return toplevel->m_handle == handle; });
    }
    Toplevel* Find(zwlr_foreign_toplevel_handle_v1* handle) {
        auto it = Position(handle);
        return it == m_toplevels.end() ? nullptr : it->get();
    }

    static void AppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
        if (Toplevel* toplevel = Self(data)->Find(handle)) toplevel->m_pendingAppId = appId ? appId : "";
    }
    static void State(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
        Toplevel* toplevel = Self(data)->Find(handle);
        if (!toplevel) return;
        // An array of 32-bit values; a trailing partial value from a broken compositor is not read.
        const size_t count = states ? states->size / sizeof(uint32_t) : 0;
        bool activated = false;
        for (size_t i = 0; i < count; ++i) {
            uint32_t state = 0;
            std::memcpy(&state, static_cast<const char*>(states->data) + i * sizeof state, sizeof state);
            activated |= state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        }
        toplevel->m_pendingActivated = activated;
    }
    static void Done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        WlrootsFocusSource* self = Self(data);
        Toplevel* toplevel = self->Find(handle);
        if (!toplevel) return;
        if (toplevel->m_pendingActivated && !toplevel->m_activated)
            toplevel->m_activatedAt = ++self->m_activations;
        toplevel->m_activated = toplevel->m_pendingActivated;
        toplevel->m_appId = toplevel->m_pendingAppId;
    }
    static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        WlrootsFocusSource* self = Self(data);
        auto it = self->Position(handle);
        if (it == self->m_toplevels.end()) return;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        self->m_toplevels.erase(it);
    }

    wl_display* m_display;
    FocusChanged m_changed;
    wl_registry* m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> m_toplevels; // windows are few: a list is enough
    uint64_t m_activations = 0;
    bool m_finished = false;
    FocusedProgram m_current;
};

} // namespace

std::unique_ptr<IFocusSource> OpenWlrootsFocusSource(FocusChanged changed, std::string& whyNot) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        whyNot = "WAYLAND_DISPLAY is not set, so there is no Wayland compositor to ask";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        whyNot = std::string("cannot connect to the Wayland compositor at WAYLAND_DISPLAY=") + name + ": " +
                 std::strerror(errno);
        return nullptr;
    }
    auto source = std::make_unique<WlrootsFocusSource>(display, std::move(changed));
    if (!source->Start(whyNot)) return nullptr;
    return source;
}
