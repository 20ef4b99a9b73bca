// The notification-area icon against a private session bus, with a small watcher written here.
#include "ui/StatusNotifierTray.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>

namespace {

// A dbus-daemon of its own, so the test never touches the user's session bus.
class PrivateBus {
public:
    PrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        char address[512] = {}, pid[32] = {};
        if (out && std::fgets(address, sizeof(address), out) && std::fgets(pid, sizeof(pid), out)) {
            m_address = address;
            m_address.erase(m_address.find_last_not_of("\n") + 1);
            m_pid = std::atoi(pid);
        }
        if (out) pclose(out);
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) m_old = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }
    ~PrivateBus() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
        if (m_old.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", m_old.c_str(), 1);
    }
    bool Running() const { return m_pid > 0 && !m_address.empty(); }

private:
    std::string m_address, m_old;
    int m_pid = 0;
};

// The panel's side: owns the watcher name and records which items registered.
class TestWatcher {
public:
    TestWatcher() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", Register, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        if (sd_bus_open_user(&m_bus) < 0) return;
        sd_bus_add_object_vtable(m_bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                 table, this);
        if (sd_bus_request_name(m_bus, "org.kde.StatusNotifierWatcher", 0) < 0) return;
        m_thread = std::thread([this] {
            while (!m_stop) {
                while (sd_bus_process(m_bus, nullptr) > 0) {
                }
                sd_bus_wait(m_bus, 50000);
            }
        });
    }
    ~TestWatcher() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        sd_bus_flush_close_unref(m_bus);
    }
    std::string Registered() {
        std::lock_guard lock(m_mutex);
        return m_registered;
    }

private:
    static int Register(sd_bus_message* m, void* self, sd_bus_error*) {
        const char* name = "";
        sd_bus_message_read(m, "s", &name);
        auto* watcher = static_cast<TestWatcher*>(self);
        std::lock_guard lock(watcher->m_mutex);
        watcher->m_registered = name;
        return sd_bus_reply_method_return(m, "");
    }

    sd_bus* m_bus = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_registered;
};

struct Counts {
    std::atomic<int> activate{0}, closeBehaviour{0}, quit{0};
};

StatusNotifierTray::Actions Record(Counts& counts) {
    return {[&counts] { ++counts.activate; }, [&counts] { ++counts.closeBehaviour; },
            [&counts] { ++counts.quit; }};
}

StatusNotifierTray::Captions TwoCaptions() {
    return [] { return std::vector<std::string>{"Close behaviour", "Quit"}; };
}

} // namespace

// Catches an icon that never reaches the panel, a click that does not bring the window back, or a menu
// whose items are missing or do the wrong thing.
TEST(StatusNotifierTray, RegistersAndAnswersThePanel) {
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    TestWatcher watcher;
    Counts counts;
    StatusNotifierTray tray;
    ASSERT_TRUE(tray.Start("Molvane", "", Record(counts), TwoCaptions()));
    EXPECT_EQ(watcher.Registered().rfind("org.kde.StatusNotifierItem-", 0), 0u) << watcher.Registered();
    // The item answers from a thread of its own here, as the window's loop does in the program.
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        while (!stop) {
            pollfd ready{tray.Fd(), POLLIN, 0};
            if (poll(&ready, 1, 20) > 0) tray.Process();
        }
    });

    sd_bus* panel = nullptr;
    ASSERT_GE(sd_bus_open_user(&panel), 0);
    const std::string item = watcher.Registered();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ASSERT_GE(sd_bus_call_method(panel, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                 "Activate", &error, nullptr, "ii", 0, 0),
              0)
        << error.message;
    EXPECT_EQ(counts.activate, 1);

    sd_bus_message* property = nullptr;
    ASSERT_GE(sd_bus_get_property(panel, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                  "Menu", &error, &property, "o"),
              0)
        << error.message;
    const char* path = "";
    ASSERT_GE(sd_bus_message_read(property, "o", &path), 0);
    const std::string menuPath = path;
    const char* menu = menuPath.c_str();
    sd_bus_message_unref(property);
    sd_bus_message* layout = nullptr;
    ASSERT_GE(sd_bus_call_method(panel, item.c_str(), menu, "com.canonical.dbusmenu", "GetLayout", &error,
                                 &layout, "iias", 0, -1, 0),
              0)
        << error.message;
    // The root holds the two items.
    uint32_t revision = 0;
    int root = -1, children = 0;
    ASSERT_GE(sd_bus_message_read(layout, "u", &revision), 0);
    ASSERT_GE(sd_bus_message_enter_container(layout, 'r', "ia{sv}av"), 0);
    ASSERT_GE(sd_bus_message_read(layout, "i", &root), 0);
    ASSERT_GE(sd_bus_message_skip(layout, "a{sv}"), 0);
    ASSERT_GE(sd_bus_message_enter_container(layout, 'a', "v"), 0);
    while (sd_bus_message_skip(layout, "v") > 0)
        ++children;
    EXPECT_EQ(root, 0);
    EXPECT_EQ(children, 2);
    sd_bus_message_unref(layout);

    for (const auto& [id, field] : {std::pair{1, &Counts::closeBehaviour}, {2, &Counts::quit}}) {
        ASSERT_GE(sd_bus_call_method(panel, item.c_str(), menu, "com.canonical.dbusmenu", "Event", &error,
                                     nullptr, "isvu", id, "clicked", "s", "", 0u),
                  0)
            << error.message;
        EXPECT_EQ(counts.*field, 1) << "item " << id;
    }
    for (int id : {1, 2}) {
        sd_bus_message* reply = nullptr;
        ASSERT_GE(sd_bus_call_method(panel, item.c_str(), menu, "com.canonical.dbusmenu", "GetProperty",
                                     &error, &reply, "is", id, "label"),
                  0);
        const char* label = "";
        ASSERT_GE(sd_bus_message_read(reply, "v", "s", &label), 0);
        EXPECT_STREQ(label, id == 1 ? "Close behaviour" : "Quit");
        sd_bus_message_unref(reply);
    }
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(panel);
    stop = true;
    loop.join();
}

// Catches the program hiding its window where no panel could show the icon to bring it back.
TEST(StatusNotifierTray, WithoutWatcherOrBusThereIsNoTray) {
    Counts counts;
    {
        PrivateBus bus;
        ASSERT_TRUE(bus.Running());
        StatusNotifierTray tray;
        EXPECT_FALSE(tray.Start("Molvane", "", Record(counts), TwoCaptions()));
        EXPECT_FALSE(tray.Available());
        EXPECT_EQ(tray.Fd(), -1);
    }
    const std::string old =
        std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    StatusNotifierTray tray;
    EXPECT_FALSE(tray.Start("Molvane", "", Record(counts), TwoCaptions()));
    if (old.empty())
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        setenv("DBUS_SESSION_BUS_ADDRESS", old.c_str(), 1);
}
