// Control ids of the main window and its pages, and the tab items that switch the pages.
#pragma once

enum WindowControlId : unsigned {
    ID_BACKGROUND = 30,
    ID_BORDER_LEFT = 31,
    ID_BORDER_TOP = 32,
    ID_BORDER_RIGHT = 33,
    ID_BORDER_BOTTOM = 34,
    ID_FRAME_AREA = 35,
    ID_CAPTION = 36,
    ID_LOGO = 37,
    ID_PRODUCT_TITLE = 38,
    ID_PAGE_TITLE = 39,
    ID_PAGE_ICON = 40,
    ID_CLOSE = 41,
    ID_MINIMIZE = 42,
    ID_WEBSITE = 44,
    ID_STORE = 45,
    ID_BATTERY = 46,
    ID_CONNECTION_MODE = 47,
    ID_TAB_BACKGROUND = 48,
    ID_TABS = 49,
    ID_PAGE_HOME = 50,
    ID_PAGE_KEYS = 51,
    ID_PAGE_LIGHTING = 52,
    ID_PAGE_MACROS = 53,
    ID_PAGE_SETTINGS = 54,
    ID_STATUS = 55,
    ID_DEVICES = 56,
    ID_COPYRIGHT = 57,
    ID_VERSION = 58,
    // Keyboard page.
    ID_PROFILE_BACKGROUND = 59,
    ID_PROFILE_ADD = 60,
    ID_PROFILE_DELETE = 61,
    ID_PROFILE_RENAME = 62,
    ID_PROFILE_IMPORT = 63,
    ID_PROFILE_EXPORT = 64,
    ID_KEY_AREA_BACKGROUND = 65,
    ID_PROFILE_LIST = 66,
    ID_KEY_PICTURE = 67,
    ID_PROFILE_PROGRAMS_EDIT = 68,
    ID_KEY_PICKER = 69,
    // Settings page.
    ID_SETTINGS_BACKGROUND = 244,
    ID_LANGUAGE_LABEL = 245,
    ID_LANGUAGE = 246,
    ID_AUTOSTART = 247,
    ID_RESTORE_DEFAULTS = 248,
    ID_FULL_RESET = 249,
    ID_PROGRAM_UPDATE = 250,
    ID_FIRMWARE_UPDATE = 251,
    ID_SETTINGS_PREVIEW = 252,
    // Ours, outside the ranges the pages use: what this system lacks, with its fix (molvanectl
    // doctor's first essential failure), on the home page.
    ID_SETUP_NOTICE = 1900,
    // The keyboard page's line naming the programs the selected profile follows.
    ID_PROFILE_PROGRAMS = 1901,
};

// Window messages of the popup menus: the chosen item id arrives in lparam.
enum WindowMenuMessage : unsigned {
    WM_APP_KEY_MENU = 1825,
    WM_APP_PROFILE_MENU = 1826,
};

// Items of the profile list's context menu.
enum ProfileMenuCommand : int {
    PROFILE_MENU_DELETE = 605,
    PROFILE_MENU_RENAME = 606,
    PROFILE_MENU_IMPORT = 607,
    PROFILE_MENU_EXPORT = 608,
};

// Items of the tab strip; 4 is unused.
enum class PageTab : int { Home = 0, Keys = 1, Macros = 2, Lighting = 3, Settings = 5 };

// The frame's border and area colour (COLORREF) and transparency in percent.
inline constexpr unsigned kFrameColour = 0x555028;
inline constexpr int kFrameTransparency = 50;
