// Reads config.xml into the keyboard list, the mode list and the software information.
#include "device/DeviceCatalogue.h"

#include "markup/MarkupDocument.h"
#include "platform/Folders.h"
#include "platform/NumberText.h"

namespace {

// Runs with the cursor inside one "keyboard" element; record arrives carrying that model's device
// type and layout name, which every mode copy keeps.
void ReadModes(MarkupDocument& doc, DeviceDescriptor& record, DeviceCatalogue& catalogue,
               CatalogueSink* sink) {
    // One working record per model: every mode attribute is read again, so a missing one reads as
    // empty or 0 instead of keeping the previous mode's value.
    while (doc.FindElement("mode")) {
        // The cast keeps whatever integer the text holds, so a value outside -1 to 2 is stored as
        // it is rather than rejected.
        record.m_modeValue = static_cast<ConnectionModeCode>(ParseDecimalInt(doc.GetAttribute("value")));
        record.m_modeDescription = doc.GetAttribute("desc");
        record.m_vendorId = ParseHexInt(doc.GetAttribute("vid"));
        record.m_productId = ParseHexInt(doc.GetAttribute("pid"));
        record.m_name = doc.GetAttribute("product_name");
        record.m_interfacePattern = doc.GetAttribute("hid_interface");
        // push_back copies the record, so the next mode overwriting the working record leaves the
        // entries already stored unchanged.
        catalogue.m_modes.push_back(record);
        if (sink) {
            sink->RegisterHidDevice(record.m_vendorId, record.m_productId, record.m_name, record.m_deviceType,
                                    record.m_modeValue, record.m_interfacePattern);
        }
    }
}

// Scans the "keyboard" elements at the current level in document order; each model is stored
// before its modes, so its entry holds no mode data.
void ReadKeyboards(MarkupDocument& doc, DeviceCatalogue& catalogue, CatalogueSink* sink) {
    while (doc.FindElement("keyboard")) {
        DeviceDescriptor record;
        record.m_name = doc.GetAttribute("name");
        record.m_deviceType = ParseDecimalInt(doc.GetAttribute("device_type"));
        record.m_layoutName = doc.GetAttribute("device_info");
        catalogue.m_keyboards.push_back(record);
        // Every model reaches the selector with vendor id 0, product id 0 and connected false.
        if (sink) sink->AddDevice(record.m_name, 0, 0, record.m_deviceType, false);
        // Steps into the keyboard's children for the mode scan and back out, so the keyboard scan
        // goes on at its own level.
        doc.IntoElement();
        ReadModes(doc, record, catalogue, sink);
        doc.OutOfElement();
    }
}

// Reads "software" and its children, which must follow "device.info" when both are present.
void ReadSoftware(MarkupDocument& doc, SoftwareInfo& software, CatalogueSink* sink) {
    // Without a "software" element the software information keeps its previous contents and
    // neither label is set.
    if (!doc.FindElement("software")) return;
    software.m_version = doc.GetAttribute("version");
    if (sink) sink->SetVersionLabel("Ver: " + software.m_version);
    doc.IntoElement();
    // Each of these children is optional; a missing one leaves its field as it was.
    if (doc.FindElement("website")) software.m_websiteUrl = doc.GetAttribute("url");
    if (doc.FindElement("store")) software.m_storeUrl = doc.GetAttribute("url");
    if (doc.FindElement("upgrade")) software.m_upgradeUrl = doc.GetAttribute("url");
    if (doc.FindElement("copyright")) {
        software.m_notice = doc.GetAttribute("info");
        if (sink) sink->SetNoticeLabel(software.m_notice);
    }
    doc.OutOfElement();
}

} // namespace

// Empty defaults, so a sink that overrides nothing behaves like passing no sink.
void CatalogueSink::AddDevice(const std::string&, int, int, int, bool) {}
void CatalogueSink::RegisterHidDevice(int, int, const std::string&, int, ConnectionModeCode,
                                      const std::string&) {}
void CatalogueSink::SetVersionLabel(const std::string&) {}
void CatalogueSink::SetNoticeLabel(const std::string&) {}

std::string GetCataloguePath() {
    // The module folder is used as a plain prefix, with no separator added between it and the file
    // name.
    return GetModuleFolder() + "config.xml";
}

bool LoadDeviceCatalogue(const std::string& path, DeviceCatalogue& catalogue, CatalogueSink* sink) {
    // Cleared first, so a failed load cannot leave the previous catalogue's models and modes
    // looking current.
    catalogue.m_keyboards.clear();
    catalogue.m_modes.clear();
    MarkupDocument doc;
    if (!doc.LoadFile(path) || !doc.FindElement("config")) return false;
    doc.IntoElement();
    // A config without "device.info" still reads the software information and returns true, with
    // both lists empty.
    if (doc.FindElement("device.info")) {
        doc.IntoElement();
        ReadKeyboards(doc, catalogue, sink);
        doc.OutOfElement();
    }
    // Runs after stepping back out of "device.info", so the search for "software" continues among
    // the children of "config".
    ReadSoftware(doc, catalogue.m_software, sink);
    return true;
}

// Opens the file itself instead of using a loaded catalogue, so it works before any call to
// LoadDeviceCatalogue.
std::string ReadCatalogueSoftwareName(const std::string& path) {
    MarkupDocument doc;
    if (!doc.LoadFile(path) || !doc.FindElement("config")) return {};
    doc.IntoElement();
    if (!doc.FindElement("software")) return {};
    return doc.GetAttribute("name");
}
