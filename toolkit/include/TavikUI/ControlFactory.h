// Creation of controls by class name, with the window-level and panel-level tables.
#pragma once

#include "TavikUI/MControl.h"

#include <memory>

namespace TavikUI {

enum class CreateLevel { Window, Panel };

using ControlCreator = std::unique_ptr<MControl> (*)(MObject* parent, unsigned id, CRect rect,
                                                     const wchar_t* title, int visible, int enabled);

// Each control registers its own class name in its .cpp, with the constructor shape it has:
//
//     namespace { const ControlFactory::Registrar kRegistrar(L"MButton", ControlFactory::ShapeA<MButton>); }
//
// Shape A takes (title, visible, enabled), B (title, visible), C (visible, enabled), D (visible).
// Names outside the class table (test probes, application controls) go through RegisterClass with their own
// levels; they can never replace a class of the table.
class ControlFactory {
public:
    // A control of the named class, or null for an empty, unknown or level-forbidden name.
    static std::unique_ptr<MControl> Create(CreateLevel level, MObject* parent, const wchar_t* class_name,
                                            unsigned id, CRect rect, const wchar_t* title, int visible,
                                            int enabled);
    // Supplies the constructor of a class of the table; false for a name outside the table.
    static bool Register(const wchar_t* class_name, ControlCreator creator);
    // A class of one's own, creatable at the given levels; false when the name belongs to the table.
    static bool RegisterClass(const wchar_t* class_name, ControlCreator creator, bool window_level,
                              bool panel_level, bool starts_enabled = false);
    static bool IsKnown(const wchar_t* class_name, CreateLevel level);
    // A constructor is registered for the name.
    static bool HasCreator(const wchar_t* class_name);

    struct Registrar {
        Registrar(const wchar_t* class_name, ControlCreator creator) { Register(class_name, creator); }
    };

    template <class T>
    static std::unique_ptr<MControl> ShapeA(MObject* p, unsigned id, CRect rc, const wchar_t* title,
                                            int visible, int enabled) {
        return std::make_unique<T>(p, id, rc, title, visible, enabled);
    }
    template <class T>
    static std::unique_ptr<MControl> ShapeB(MObject* p, unsigned id, CRect rc, const wchar_t* title,
                                            int visible, int) {
        return std::make_unique<T>(p, id, rc, title, visible);
    }
    template <class T>
    static std::unique_ptr<MControl> ShapeC(MObject* p, unsigned id, CRect rc, const wchar_t*, int visible,
                                            int enabled) {
        return std::make_unique<T>(p, id, rc, visible, enabled);
    }
    template <class T>
    static std::unique_ptr<MControl> ShapeD(MObject* p, unsigned id, CRect rc, const wchar_t*, int visible,
                                            int) {
        return std::make_unique<T>(p, id, rc, visible);
    }
};

} // namespace TavikUI
