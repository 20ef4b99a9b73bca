// The offscreen backend the toolkit benchmarks draw on, started once per process.
#pragma once

#include "TavikUI/Manager.h"
#include "TavikUI/OffscreenBackend.h"

#include <cstdlib>
#include <memory>

// The backend, started on the first call; a benchmark that cannot draw would measure nothing, so it stops.
inline TavikUI::OffscreenBackend& BenchBackend() {
    static TavikUI::OffscreenBackend* backend = [] {
        auto made = std::make_unique<TavikUI::OffscreenBackend>();
        TavikUI::OffscreenBackend* raw = made.get();
        if (!TavikUI::Manager::InitGdiplus(std::move(made))) std::abort();
        return raw;
    }();
    return *backend;
}
