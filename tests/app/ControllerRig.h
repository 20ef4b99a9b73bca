// The controller over an emulated keyboard (plugged only where a test plugs it), a virtual clock
// and its own database, for the controller's tests.
#pragma once

#include "app/KeyboardController.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "sim/KeyboardEmulator.h"
#include "store/ProfileDatabase.h"

#include <gtest/gtest.h>

template <class FrontEnd> struct ControllerRig {
    VirtualPacingClock clock;
    KeyboardEmulator emulator{KeyboardEmulator::DefaultModes(), &clock};
    DeviceLink link{emulator.CreateBackend(), &clock};
    ProfileDatabase database;
    FrontEnd frontEnd;
    KeyboardController controller{database, link, frontEnd, &clock};

    bool LoadCatalogue() {
        const ServiceOutcome loaded = controller.LoadCatalogueAndLayout();
        if (!loaded.Ok()) ADD_FAILURE() << loaded.m_reason;
        return loaded.Ok();
    }
};
