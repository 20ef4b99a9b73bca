// StatusNotifierItem and com.canonical.dbusmenu over sd-bus: the panel shows the icon, a click brings the
// window back, the menu offers the close behaviour and quit.
#include "ui/StatusNotifierTray.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

// Object paths the item and its menu are exported at; the item's Menu property hands kMenuPath to
// the panel so it knows where to ask for the menu.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// Menu ids: the root (0) holds the two real items as children. A caption is found at index id - 1,
// so id 1 reads captions[0] and id 2 reads captions[1].
enum MenuItem : int { MENU_ROOT = 0, MENU_CLOSE_BEHAVIOUR = 1, MENU_QUIT = 2 };

// Start passes `this` as the userdata of both vtables and the signal match, so every callback
// turns it back into the tray here; the tray must outlive its slots, which Stop and the destructor
// drop.
StatusNotifierTray* Self(void* p) {
    return static_cast<StatusNotifierTray*>(p);
}

// Ids asked for by a group call: the listed ones, or every item when the list is empty.
std::vector<int> ReadIds(sd_bus_message* m) {
    std::vector<int> ids;
    // When the argument cannot be opened as an int array, the empty list is returned before the
    // default below is applied, so the caller answers with no items.
    if (sd_bus_message_enter_container(m, 'a', "i") < 0) return ids;
    int id = 0;
    while (sd_bus_message_read(m, "i", &id) > 0)
        ids.push_back(id);
    sd_bus_message_exit_container(m);
    // An empty request means all items: GetGroupProperties with [] answers for ids 0, 1 and 2.
    if (ids.empty()) ids = {MENU_ROOT, MENU_CLOSE_BEHAVIOUR, MENU_QUIT};
    return ids;
}

} // namespace

// Dropping the slots before the object goes away keeps callbacks from reaching a destroyed tray.
StatusNotifierTray::~StatusNotifierTray() {
    Stop();
}

// Title, actions, captions and icon are stored before anything is exported, because the property
// getters and menu calls read them as soon as the bus can deliver a request.
bool StatusNotifierTray::Start(const std::string& title, const std::string& iconPng, Actions actions,
                               Captions captions) {
    // The tables are static and shared by every tray; `this` arrives through userdata. All
    // properties are marked const, so no change signals are expected. ContextMenu and Scroll are
    // routed to AboutToShow, which picks its reply by member name.
    static const sd_bus_vtable itemTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Category", "s", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Id", "s", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Title", "s", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("WindowId", "i", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconName", "s", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ItemIsMenu", "b", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Menu", "o", ItemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("Activate", "ii", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SecondaryActivate", "ii", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ContextMenu", "ii", "", AboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Scroll", "is", "", AboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("NewIcon", "", 0),
        SD_BUS_SIGNAL("NewToolTip", "", 0),
        SD_BUS_SIGNAL("NewStatus", "s", 0),
        SD_BUS_VTABLE_END,
    };
    // The menu speaks dbusmenu version 3, the value MenuProperty reports for Version.
    static const sd_bus_vtable menuTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Version", "u", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("TextDirection", "s", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconThemePath", "as", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", GetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", GetGroupProperties,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetProperty", "is", "v", GetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Event", "isvu", "", Event, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", EventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("AboutToShow", "i", "b", AboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", AboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
        SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
        SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
        SD_BUS_VTABLE_END,
    };
    // A second Start first releases the earlier connection and slots.
    Stop();
    m_title = title;
    m_actions = std::move(actions);
    m_captions = std::move(captions);
    // A failed load leaves width 0, which makes IconPixmap an empty array rather than an error.
    LoadIcon(iconPng);
    // On failure the pointer is reset so Stop, Fd and Available all treat the tray as not
    // connected.
    if (sd_bus_open_user(&m_bus) < 0) {
        m_bus = nullptr;
        return false;
    }
    // The name is unique per process, e.g. pid 4242 gives "org.kde.StatusNotifierItem-4242-1"; the
    // watcher is told this name, not the object path.
    m_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    // The && chain stops at the first failure; whatever was already added is released by the Stop
    // call below.
    const bool exported =
        sd_bus_add_object_vtable(m_bus, &m_itemSlot, kItemPath, kItemInterface, itemTable, this) >= 0 &&
        sd_bus_add_object_vtable(m_bus, &m_menuSlot, kMenuPath, kMenuInterface, menuTable, this) >= 0 &&
        sd_bus_request_name(m_bus, m_name.c_str(), 0) >= 0 &&
        // A panel started after the program (or restarted) takes the watcher's name later: register then.
        sd_bus_match_signal(m_bus, &m_watcherSlot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged", &StatusNotifierTray::WatcherChanged,
                            this) >= 0;
    if (!exported) {
        // Closes the bus and drops any slots made before the failure, so nothing of this attempt
        // stays connected.
        Stop();
        return false;
    }
    // A synchronous call, with the reply discarded; only success matters. When no watcher owns the
    // name, the call fails, but the connection and the NameOwnerChanged match stay so
    // WatcherChanged can register later.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    m_registered =
        sd_bus_call_method(m_bus, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                           "RegisterStatusNotifierItem", &error, nullptr, "s", m_name.c_str()) >= 0;
    // Freed on both paths; the call may have filled it.
    sd_bus_error_free(&error);
    // Without a watcher no panel shows the icon: the window must not hide where nothing can bring it back.
    return m_registered;
}

// NameOwnerChanged carries name, old owner and new owner. Only changes of the watcher's name are
// handled; every other name on the bus is ignored.
int StatusNotifierTray::WatcherChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& tray = *Self(self);
    const char *name = "", *before = "", *after = "";
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || std::strcmp(name, kWatcherName) != 0)
        return 0;
    // An empty new owner means the watcher's name was released.
    if (!*after) {
        tray.m_registered = false; // the panel went away: hiding now would strand the window
        return 0;
    }
    // Registered asynchronously so this handler, running inside sd_bus_process, does not block on
    // the watcher. With no slot kept, the pending call belongs to the bus connection.
    sd_bus_call_method_async(
        tray.m_bus, nullptr, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
        "RegisterStatusNotifierItem",
        [](sd_bus_message* reply, void* self, sd_bus_error*) {
            // Any error reply leaves the icon unavailable; a normal return marks it shown again.
            Self(self)->m_registered = !sd_bus_message_is_method_error(reply, nullptr);
            return 0;
        },
        &tray, "s", tray.m_name.c_str());
    return 0;
}

// Without a bus there is nothing to release. Each unref returns null, so the members are reset as
// they are released; flush_close_unref first sends what is still queued, then closes.
void StatusNotifierTray::Stop() {
    if (!m_bus) return;
    m_registered = false;
    m_itemSlot = sd_bus_slot_unref(m_itemSlot);
    m_menuSlot = sd_bus_slot_unref(m_menuSlot);
    m_watcherSlot = sd_bus_slot_unref(m_watcherSlot);
    m_bus = sd_bus_flush_close_unref(m_bus);
}

// Meant for the caller's poll loop; when it turns readable, call Process.
int StatusNotifierTray::Fd() const {
    return m_bus ? sd_bus_get_fd(m_bus) : -1;
}

// sd_bus_process returns a positive value while it handled something, 0 when the queue is empty
// and a negative value on error; the loop ends in either of the last two cases.
void StatusNotifierTray::Process() {
    if (!m_bus) return;
    while (sd_bus_process(m_bus, nullptr) > 0) {
    }
    // Replies are small: send them now so the fd needs watching for input only.
    sd_bus_flush(m_bus);
}

// The old pixels are cleared first so a failed load leaves no stale icon from an earlier Start.
void StatusNotifierTray::LoadIcon(const std::string& png) {
    m_iconArgb.clear();
    m_iconWidth = m_iconHeight = 0;
    // Cairo returns an error surface rather than null when the PNG cannot be read, so the status
    // check and the destroy below hold on both paths.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Flushes pending drawing before the pixels are read directly.
        cairo_surface_flush(s);
        m_iconWidth = cairo_image_surface_get_width(s);
        m_iconHeight = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < m_iconHeight; ++y) {
            // Rows are addressed by stride, which may be wider than width * 4.
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s));
            for (int x = 0; x < m_iconWidth; ++x) {
                // Cairo keeps premultiplied native words; the item wants straight ARGB, big-endian.
                const uint32_t p = row[x];
                // In ARGB32 the alpha sits in the top byte of each native 32-bit word.
                const uint32_t a = p >> 24;
                auto un = [a](uint32_t c) -> unsigned char {
                    // Undoes the premultiplication: p = 0x80400000 gives a = 128 and red 0x40 =
                    // 64, so 64 * 255 / 128 = 127. A fully transparent pixel gets colour 0, and
                    // the min keeps rounding from passing 255.
                    return a ? static_cast<unsigned char>(std::min<uint32_t>(255, c * 255 / a)) : 0;
                };
                // Appending the bytes a, r, g, b in that order gives big-endian ARGB on any host,
                // 4 bytes per pixel.
                m_iconArgb.insert(m_iconArgb.end(), {static_cast<unsigned char>(a), un((p >> 16) & 0xFF),
                                                     un((p >> 8) & 0xFF), un(p & 0xFF)});
            }
        }
    }
    cairo_surface_destroy(s);
}

// One getter serves every item property by name; IconPixmap and ToolTip fall past the simple cases
// into the shared pixmap code below.
int StatusNotifierTray::ItemProperty(sd_bus*, const char*, const char*, const char* property,
                                     sd_bus_message* reply, void* self, sd_bus_error*) {
    StatusNotifierTray& tray = *Self(self);
    if (!std::strcmp(property, "Category")) return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (!std::strcmp(property, "Id") || !std::strcmp(property, "Title"))
        return sd_bus_message_append(reply, "s", tray.m_title.c_str());
    if (!std::strcmp(property, "Status")) return sd_bus_message_append(reply, "s", "Active");
    if (!std::strcmp(property, "WindowId")) return sd_bus_message_append(reply, "i", 0);
    // An empty IconName leaves the panel to use IconPixmap.
    if (!std::strcmp(property, "IconName")) return sd_bus_message_append(reply, "s", "");
    if (!std::strcmp(property, "ItemIsMenu")) return sd_bus_message_append(reply, "b", 0);
    if (!std::strcmp(property, "Menu")) return sd_bus_message_append(reply, "o", kMenuPath);
    // ToolTip is (icon name, pixmaps, title, text); it reuses the array code with an empty icon
    // name, an empty pixmap array, the title and an empty text.
    const bool tip = !std::strcmp(property, "ToolTip");
    int r = 0;
    if (tip && (r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss")) < 0) return r;
    if (tip && (r = sd_bus_message_append(reply, "s", "")) < 0) return r;
    if ((r = sd_bus_message_open_container(reply, 'a', "(iiay)")) < 0) return r;
    // Pixels go only into IconPixmap and only when a PNG was loaded; otherwise the array stays
    // empty.
    if (!tip && tray.m_iconWidth > 0) {
        if ((r = sd_bus_message_open_container(reply, 'r', "iiay")) < 0 ||
            (r = sd_bus_message_append(reply, "ii", tray.m_iconWidth, tray.m_iconHeight)) < 0 ||
            (r = sd_bus_message_append_array(reply, 'y', tray.m_iconArgb.data(), tray.m_iconArgb.size())) <
                0 ||
            (r = sd_bus_message_close_container(reply)) < 0)
            return r;
    }
    // Closes the pixmap array, which is written for both properties.
    if ((r = sd_bus_message_close_container(reply)) < 0) return r;
    if (tip && (r = sd_bus_message_append(reply, "ss", tray.m_title.c_str(), "")) < 0) return r;
    return tip ? sd_bus_message_close_container(reply) : 0;
}

int StatusNotifierTray::MenuProperty(sd_bus*, const char*, const char*, const char* property,
                                     sd_bus_message* reply, void*, sd_bus_error*) {
    if (!std::strcmp(property, "Version")) return sd_bus_message_append(reply, "u", 3u);
    if (!std::strcmp(property, "TextDirection")) return sd_bus_message_append(reply, "s", "ltr");
    if (!std::strcmp(property, "Status")) return sd_bus_message_append(reply, "s", "normal");
    // The only property left is IconThemePath, answered with an empty string array.
    return sd_bus_message_append(reply, "as", 0);
}

// Activate and SecondaryActivate both land here and ignore the click coordinates; the call is
// answered even when no activate action was given.
int StatusNotifierTray::Activate(sd_bus_message* m, void* self, sd_bus_error*) {
    if (Self(self)->m_actions.activate) Self(self)->m_actions.activate();
    return sd_bus_reply_method_return(m, "");
}

// The root carries only children-display = submenu. Every other id gets a label from captions
// fetched on this call, so a language change shows the next time the menu is read. An id with no
// caption, e.g. 3 with two captions or a negative one that wraps to a huge index, gets an empty
// label.
int StatusNotifierTray::AppendItemProperties(sd_bus_message* reply, int id) {
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r < 0) return r;
    if (id == MENU_ROOT) {
        r = sd_bus_message_append(reply, "{sv}", "children-display", "s", "submenu");
    } else {
        const std::vector<std::string> captions = m_captions ? m_captions() : std::vector<std::string>();
        const size_t at = static_cast<size_t>(id - 1);
        const std::string label = at < captions.size() ? captions[at] : std::string();
        r = sd_bus_message_append(reply, "{sv}{sv}{sv}", "label", "s", label.c_str(), "enabled", "b", 1,
                                  "visible", "b", 1);
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

// Writes one (ia{sv}av) node; each child is wrapped in a variant. Only the root recurses, and its
// two children have no children of their own.
int StatusNotifierTray::AppendItem(sd_bus_message* reply, int id) {
    int r;
    if ((r = sd_bus_message_open_container(reply, 'r', "ia{sv}av")) < 0 ||
        (r = sd_bus_message_append(reply, "i", id)) < 0 || (r = AppendItemProperties(reply, id)) < 0 ||
        (r = sd_bus_message_open_container(reply, 'a', "v")) < 0)
        return r;
    if (id == MENU_ROOT) {
        for (int child : {MENU_CLOSE_BEHAVIOUR, MENU_QUIT}) {
            if ((r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)")) < 0 ||
                (r = AppendItem(reply, child)) < 0 || (r = sd_bus_message_close_container(reply)) < 0)
                return r;
        }
    }
    // Closes the children array, then the node's struct.
    if ((r = sd_bus_message_close_container(reply)) < 0) return r;
    return sd_bus_message_close_container(reply);
}

// Of parentId, recursionDepth and propertyNames only the parent is read; the answer always holds
// every property and the full subtree. The revision stays 1 because the layout never changes. A
// failed read leaves parent 0, which gives the whole menu.
int StatusNotifierTray::GetLayout(sd_bus_message* m, void* self, sd_bus_error*) {
    int parent = 0;
    sd_bus_message_read(m, "i", &parent);
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_append(reply, "u", 1u);
    if (r >= 0) r = Self(self)->AppendItem(reply, parent == MENU_ROOT ? MENU_ROOT : parent);
    // With no bus given, the reply goes out on the connection it belongs to.
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    // Released on every path; a reply that failed to build is never sent.
    sd_bus_message_unref(reply);
    return r;
}

// The property-name filter is not read; each requested id gets all its properties.
int StatusNotifierTray::GetGroupProperties(sd_bus_message* m, void* self, sd_bus_error*) {
    const std::vector<int> ids = ReadIds(m);
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (int id : ids) {
        // Stops at the first failure so nothing more is appended to a message that failed.
        if (r < 0) break;
        if ((r = sd_bus_message_open_container(reply, 'r', "ia{sv}")) >= 0 &&
            (r = sd_bus_message_append(reply, "i", id)) >= 0 &&
            (r = Self(self)->AppendItemProperties(reply, id)) >= 0)
            r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// Only "label" yields a caption; other names, the root and unknown ids get an empty string. The id
// > 0 test keeps id 0 or negative ids from wrapping into a huge index.
int StatusNotifierTray::GetProperty(sd_bus_message* m, void* self, sd_bus_error*) {
    int id = 0;
    const char* name = "";
    sd_bus_message_read(m, "is", &id, &name);
    const std::vector<std::string> captions =
        Self(self)->m_captions ? Self(self)->m_captions() : std::vector<std::string>();
    const size_t at = static_cast<size_t>(id - 1);
    const std::string label =
        id > 0 && at < captions.size() && !std::strcmp(name, "label") ? captions[at] : "";
    return sd_bus_reply_method_return(m, "v", "s", label.c_str());
}

// The root and unknown ids do nothing.
void StatusNotifierTray::Clicked(int id) {
    if (id == MENU_CLOSE_BEHAVIOUR && m_actions.closeBehaviour) m_actions.closeBehaviour();
    if (id == MENU_QUIT && m_actions.quit) m_actions.quit();
}

// The event's data and timestamp are not read; the call is answered whether or not the event was a
// click.
int StatusNotifierTray::Event(sd_bus_message* m, void* self, sd_bus_error*) {
    int id = 0;
    const char* event = "";
    if (sd_bus_message_read(m, "is", &id, &event) >= 0 && !std::strcmp(event, "clicked"))
        Self(self)->Clicked(id);
    return sd_bus_reply_method_return(m, "");
}

// Each entry is (id, event, data, time); the variant data is skipped. The reply is an empty array,
// reporting no ids as failed.
int StatusNotifierTray::EventGroup(sd_bus_message* m, void* self, sd_bus_error*) {
    if (sd_bus_message_enter_container(m, 'a', "(isvu)") >= 0) {
        // Entering returns 0 once the array has no more structs, which ends the loop.
        while (sd_bus_message_enter_container(m, 'r', "isvu") > 0) {
            int id = 0;
            const char* event = "";
            uint32_t time = 0;
            if (sd_bus_message_read(m, "is", &id, &event) >= 0 && sd_bus_message_skip(m, "v") >= 0 &&
                sd_bus_message_read(m, "u", &time) >= 0 && !std::strcmp(event, "clicked"))
                Self(self)->Clicked(id);
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
    }
    return sd_bus_reply_method_return(m, "ai", 0);
}

// AboutToShow is answered with false, meaning the menu needs no refresh; ContextMenu and Scroll
// share this handler and get an empty reply, chosen by member name.
int StatusNotifierTray::AboutToShow(sd_bus_message* m, void*, sd_bus_error*) {
    // The menu never changes on its own, and the other calls that land here want no answer.
    if (!std::strcmp(sd_bus_message_get_member(m), "AboutToShow"))
        return sd_bus_reply_method_return(m, "b", 0);
    return sd_bus_reply_method_return(m, "");
}

// Two empty arrays: no items were updated and none were unknown.
int StatusNotifierTray::AboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "aiai", 0, 0);
}
