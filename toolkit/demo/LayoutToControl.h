// Hands the keys of the key-assignment picture of a layout file to a keyboard control, as the program
// does; the gallery's keyboard page and the keyboard picture's benchmark both fill their control so.
#pragma once

#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MRender.h"
#include "device/KeyboardLayoutView.h"

class LayoutToControl : public KeyboardLayoutView {
public:
    explicit LayoutToControl(TavikUI::KeyboardCtrl* kb) : m_kb(kb) {}
    void SetKeyboardPicture(KeyboardPicture picture, const LayoutRect&, const std::string& image, int width,
                            int height) override {
        if (picture != KeyboardPicture::KeyAssignment) return;
        m_kb->SetKeyboardImage(TavikUI::MRender::FromUtf8(image));
        m_kb->SetWidthAndHeight(width, height);
    }
    void AddKeyItem(KeyboardPicture picture, const LayoutKeyItem& item) override {
        if (picture != KeyboardPicture::KeyAssignment) return;
        const LayoutRect& r = item.m_rect;
        m_kb->AddKeyItem(TavikUI::MRender::FromUtf8(item.m_name).c_str(),
                         TavikUI::MRender::FromUtf8(item.m_description).c_str(),
                         static_cast<uint32_t>(item.m_code),
                         TavikUI::CRect(r.m_left, r.m_top, r.m_right, r.m_bottom), L"");
    }

private:
    TavikUI::KeyboardCtrl* m_kb;
};
