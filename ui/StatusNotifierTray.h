// The notification-area icon: a StatusNotifierItem with a two-item menu on the session bus.
#pragma once

#include <functional>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

class StatusNotifierTray {
public:
    // What the icon and its menu ask for. Called on the thread that runs Process().
    struct Actions {
        std::function<void()> activate;       // a click on the icon
        std::function<void()> closeBehaviour; // the menu's close-behaviour item
        std::function<void()> quit;           // the menu's quit item
    };
    // The menu's two captions, looked up when the menu is shown so a language change applies.
    using Captions = std::function<std::vector<std::string>()>;

    StatusNotifierTray() = default;
    ~StatusNotifierTray();
    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    // Connects to the session bus, exports the item and its menu and registers with the watcher.
    // False when there is no watcher to show the icon (yet: the connection stays and registers when a
    // watcher appears), and with nothing left behind when there is no session bus.
    bool Start(const std::string& title, const std::string& iconPng, Actions actions, Captions captions);
    // True while a watcher has the icon: hiding the window then leaves a way back.
    bool Available() const { return m_bus != nullptr && m_registered; }
    // The bus connection's fd; readable when Process has work. -1 when not connected.
    int Fd() const;
    // Handles every waiting message of the bus without blocking.
    void Process();
    // Takes the icon off the panel.
    void Stop();

private:
    static int Activate(sd_bus_message* m, void* self, sd_bus_error* error);
    static int WatcherChanged(sd_bus_message* m, void* self, sd_bus_error* error);
    static int GetLayout(sd_bus_message* m, void* self, sd_bus_error* error);
    static int GetGroupProperties(sd_bus_message* m, void* self, sd_bus_error* error);
    static int GetProperty(sd_bus_message* m, void* self, sd_bus_error* error);
    static int Event(sd_bus_message* m, void* self, sd_bus_error* error);
    static int EventGroup(sd_bus_message* m, void* self, sd_bus_error* error);
    static int AboutToShow(sd_bus_message* m, void* self, sd_bus_error* error);
    static int AboutToShowGroup(sd_bus_message* m, void* self, sd_bus_error* error);
    static int ItemProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* self, sd_bus_error* error);
    static int MenuProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* self, sd_bus_error* error);

    int AppendItemProperties(sd_bus_message* reply, int id);
    int AppendItem(sd_bus_message* reply, int id);
    void Clicked(int id);
    void LoadIcon(const std::string& png);

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_itemSlot = nullptr;
    sd_bus_slot* m_menuSlot = nullptr;
    sd_bus_slot* m_watcherSlot = nullptr;
    bool m_registered = false;
    std::string m_title;
    std::string m_name;
    Actions m_actions;
    Captions m_captions;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    std::vector<unsigned char> m_iconArgb; // network byte order, as the item's pixmaps are
};
