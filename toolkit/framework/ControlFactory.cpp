// The class-name table: which names exist at window and panel level, and the constructors registered for
// them.
#include "TavikUI/ControlFactory.h"

#include "TavikUI/CArea.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MenuItem.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace TavikUI {

namespace {

// One row per class name: the levels at which it may be created, and whether the enabled argument
// is replaced by 1.
struct ClassRow {
    const wchar_t* name;
    bool window_level;
    bool panel_level;
    bool starts_enabled; // the enabled argument is ignored
};

// "CArea" first, then in table order; the first exact match wins.
constexpr ClassRow kClasses[] = {
    {L"CArea", true, true, true},           {L"MText", true, true, false},
    {L"MPicture", true, true, false},       {L"CPhotoFrame", true, true, false},
    {L"CSliderPicture", true, true, false}, {L"CGifPicture", true, true, false},
    {L"MProgress", true, true, false},      {L"MSlider", true, true, false},
    {L"MLevelCtrl", true, true, false},     {L"MButton", true, true, false},
    {L"CImageButton", true, true, false},   {L"CTextButton", true, true, false},
    {L"CCheckButton", true, true, false},   {L"CRadioButton", true, true, false},
    {L"CColorButton", true, true, false},   {L"MSpinButton", true, true, false},
    {L"CSpinButton", true, true, false},    {L"CSwitchButton", true, true, false},
    {L"CIconButton", true, true, false},    {L"CTimerButton", true, true, false},
    {L"CHelpButton", true, true, false},    {L"MEdit", true, true, false},
    {L"MRichEdit", true, true, false},      {L"MEditEx", true, true, false},
    {L"MComboBox", true, true, false},      {L"MTabCtrl", true, true, false},
    {L"MTabLayout", true, true, false},     {L"MListBox", true, true, false},
    {L"MPalette", true, true, false},       {L"CColorPalette", true, true, false},
    {L"CColorSelect", true, true, false},   {L"CirclePalette", true, true, true},
    {L"CComboBoxList", true, false, true},  {L"MenuItem", true, true, true},
    {L"KeyboardCtrl", true, true, false},   {L"KeyFuncControl", false, true, false},
    {L"DListBox", false, true, false},      {L"CRecordList", false, true, false},
    {L"CDeviceCtrl", true, true, true},     {L"UpgradeButton", false, true, true},
    {L"DownloadButton", false, true, true}, {L"BatteryCtrl", true, false, true},
};

// Null or empty names never match; otherwise the table is scanned in order with exact,
// case-sensitive comparison.
const ClassRow* FindTableRow(const wchar_t* name) {
    if (!name || !*name) return nullptr;
    for (const auto& row : kClasses)
        if (std::wcscmp(row.name, name) == 0) return &row;
    return nullptr;
}

// Classes registered under names of their own, with their levels.
struct OwnClass {
    std::wstring name;
    ClassRow row;
};

// A function-local static is built on first use, so registrations made while other statics are
// being initialised find it ready.
std::vector<OwnClass>& OwnClasses() {
    static std::vector<OwnClass> classes;
    return classes;
}

// The fixed table is searched first; RegisterClass refuses table names, so an own class can never
// shadow a table row.
const ClassRow* FindRow(const wchar_t* name) {
    if (const ClassRow* row = FindTableRow(name)) return row;
    if (!name || !*name) return nullptr;
    for (const auto& own : OwnClasses())
        if (own.name == name) return &own.row;
    return nullptr;
}

// Same first-use idiom as OwnClasses, for the Registrar objects that run during static
// initialisation.
std::map<std::wstring, ControlCreator>& Creators() {
    static std::map<std::wstring, ControlCreator> creators;
    return creators;
}

// These two registrations run at static initialisation and give CArea and MenuItem their
// constructors.
const ControlFactory::Registrar kAreaRegistrar(L"CArea", ControlFactory::ShapeC<CArea>);
const ControlFactory::Registrar kMenuItemRegistrar(L"MenuItem", ControlFactory::ShapeA<MenuItem>);

} // namespace

// A name must be allowed at the requested level and have a creator; either failing returns null.
// Because IsKnown found a row, row is non-null below.
std::unique_ptr<MControl> ControlFactory::Create(CreateLevel level, MObject* parent,
                                                 const wchar_t* class_name, unsigned id, CRect rect,
                                                 const wchar_t* title, int visible, int enabled) {
    if (!IsKnown(class_name, level)) return nullptr;
    const ClassRow* row = FindRow(class_name);
    auto it = Creators().find(class_name);
    if (it == Creators().end()) return nullptr;
    // For a starts_enabled row such as "MenuItem", an enabled of 0 is passed on as 1.
    return it->second(parent, id, rect, title, visible, row->starts_enabled ? 1 : enabled);
}

// Only names in the fixed table are accepted; registering the same name again replaces its
// creator.
bool ControlFactory::Register(const wchar_t* class_name, ControlCreator creator) {
    if (!FindTableRow(class_name) || !creator) return false;
    Creators()[class_name] = creator;
    return true;
}

bool ControlFactory::RegisterClass(const wchar_t* class_name, ControlCreator creator, bool window_level,
                                   bool panel_level, bool starts_enabled) {
    // Table names are refused. Registering an own name again updates its row and creator instead
    // of adding a second entry.
    if (!class_name || !*class_name || !creator || FindTableRow(class_name)) return false;
    auto& own = OwnClasses();
    auto it = std::find_if(own.begin(), own.end(), [&](const OwnClass& c) { return c.name == class_name; });
    if (it == own.end()) it = own.insert(own.end(), OwnClass{class_name, {}});
    // The row's name stays null, since lookups compare OwnClass::name and never row.name.
    it->row = ClassRow{nullptr, window_level, panel_level, starts_enabled};
    Creators()[class_name] = creator;
    return true;
}

// For example, "CComboBoxList" is allowed only at window level and "DListBox" only at panel level.
bool ControlFactory::IsKnown(const wchar_t* class_name, CreateLevel level) {
    const ClassRow* row = FindRow(class_name);
    return row && (level == CreateLevel::Window ? row->window_level : row->panel_level);
}

// A name can be known yet lack a creator; Create then returns null for it.
bool ControlFactory::HasCreator(const wchar_t* class_name) {
    return class_name && Creators().count(class_name) != 0;
}

} // namespace TavikUI
