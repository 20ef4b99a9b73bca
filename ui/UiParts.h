// What every page and dialog of the window builds with: language texts as the toolkit draws them,
// and controls added to a panel.
#pragma once

#include "platform/LanguageText.h"

#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"

#include <memory>
#include <string>
#include <utility>

// The language text `id` in the form the toolkit draws.
inline std::wstring Text(int id) {
    return TavikUI::MRender::FromUtf8(LoadText(id));
}

// Makes a control of class T with `page` as its parent and adds it to the page's children.
template <class T, class... Args> T* Add(TavikUI::MPanel& page, Args&&... args) {
    return static_cast<T*>(page.AddChild(std::make_unique<T>(&page, std::forward<Args>(args)...), 1));
}
