// The lighting page: the effect list, the editors the effect offers, the colour editors, the per-key
// painting view and the music panel, all showing the lighting service's page model.
#pragma once

#include "TavikUI/Geometry.h"

#include <array>
#include <functional>
#include <vector>

namespace TavikUI {
class CCheckButton;
class CColorButton;
class CRadioButton;
class CirclePalette;
class DListBox;
class KeyboardCtrl;
class MButton;
class MComboBox;
class MControl;
class MEdit;
class MPanel;
class MSlider;
class MText;
} // namespace TavikUI
class LightingService;
struct ServiceOutcome;

class LightingPage {
public:
    LightingPage(TavikUI::MPanel& page, LightingService& service) : m_page(page), m_service(service) {}
    ~LightingPage();

    // Creates the page's controls inside the page panel.
    void Build();
    // Places the controls inside `area`, the page's rectangle in window pixels; only shown editors
    // take room, so the column has no gaps.
    void Layout(TavikUI::CRect area);
    void ApplyTexts();
    // Makes every control show what the service's page model holds (after a load or any change).
    void Refresh();

    // True for the ids of this page's controls.
    bool Owns(unsigned id) const;
    // A notification of one of the page's controls; true when it was handled.
    bool OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam);
    // Selects the effect of mode number `mode`, as a click in the list does.
    void SelectEffectMode(int mode);
    // The music level just sent (0-255, -1 when nothing went out): the preview follows it.
    void ShowMusicLevel(int level);

    // Told whenever the page's change may have switched the music effect on or off.
    void SetMusicShownListener(std::function<void()> listener) { m_musicShown = std::move(listener); }
    TavikUI::KeyboardCtrl* Preview() const { return m_preview; }

private:
    void BuildEffectColumn();
    void BuildEditors();
    void BuildColourColumn();
    void BuildCustomView();
    void BuildMusicPanel();
    void FillPreviewKeys();
    void RefreshEffectList();
    void RefreshEditors();
    void RefreshColours();
    void RefreshPreview();
    void RefreshMusic();
    void Done(const ServiceOutcome& outcome);
    void ArmDragFlush();
    void EndDrag();
    void OnFieldEdited(int channel);
    void PaintSelection();

    TavikUI::MPanel& m_page;
    LightingService& m_service;
    TavikUI::CRect m_area;
    unsigned m_flushTimer = 0;
    std::function<void()> m_musicShown;

    TavikUI::DListBox* m_effects = nullptr;
    TavikUI::KeyboardCtrl* m_preview = nullptr;
    TavikUI::MSlider* m_brightness = nullptr;
    TavikUI::MSlider* m_speed = nullptr;
    std::array<TavikUI::CRadioButton*, 4> m_directions{};
    std::array<std::vector<TavikUI::CColorButton*>, 3> m_colourSets;
    TavikUI::CColorButton* m_colourButton = nullptr;
    TavikUI::CCheckButton* m_multicolour = nullptr;
    TavikUI::CirclePalette* m_wheel = nullptr;
    std::array<TavikUI::MSlider*, 3> m_rgbSliders{};
    std::array<TavikUI::MEdit*, 3> m_rgbFields{};
    std::vector<TavikUI::CColorButton*> m_presets;
    std::array<std::vector<TavikUI::CColorButton*>, 6> m_options;
    TavikUI::MComboBox* m_customSlot = nullptr;
    TavikUI::MButton* m_apply = nullptr;
    TavikUI::MText* m_paintHint = nullptr;
    TavikUI::MComboBox* m_musicEffect = nullptr;
    TavikUI::MSlider* m_sensitivity = nullptr;
    TavikUI::MComboBox* m_musicPeriod = nullptr;
    std::vector<TavikUI::CColorButton*> m_musicColours;
    int m_shownPreviewMode = 0;
    std::vector<int> m_listedModes;
};
