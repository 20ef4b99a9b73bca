// Macro exchange files: one macro with its settings and events.
#include "store/MacroExchange.h"

#include <vector>

#include "markup/MarkupDocument.h"
#include "store/ProfileDatabase.h"
#include "store/SQLiteAutoTransaction.h"

ExchangeStatus ExportMacro(ProfileDatabase& db, int macroId, const std::string& path) {
    if (macroId <= 0) return ExchangeStatus::NothingSelected;
    MacroRecord macro;
    // A macro id that does not load reports NothingSelected, not a database failure.
    if (!db.LoadMacro(macroId, macro)) return ExchangeStatus::NothingSelected;
    std::vector<MacroEventRecord> events;
    // The events' load result is not checked; with no events the file gets an empty "macroitems".
    db.LoadMacroEvents(macroId, events);

    MarkupDocument doc;
    StartExchangeDocument(doc);
    doc.AddElement("macro");
    // Entering "macro" makes "macroinfo" and "macroitems" its children. Entering "macroitems"
    // later makes the items its children.
    doc.IntoElement();
    doc.AddElement("macroinfo");
    SetTextAttribute(doc, "name", macro.m_name);
    doc.SetAttribute("times", std::to_string(macro.m_playTimes));
    doc.SetAttribute("type", std::to_string(macro.m_delayType));
    doc.SetAttribute("delaytime", std::to_string(macro.m_delayTime));
    // In a macro file the events follow "macroinfo" instead of sitting inside it.
    doc.AddElement("macroitems");
    doc.IntoElement();
    AddEventItems(doc, events);
    return SaveExchangeDocument(doc, path);
}

MacroImportResult ImportMacro(ProfileDatabase& db, const std::string& path) {
    MacroImportResult result;
    MarkupDocument doc;
    result.m_status = OpenImportFile(doc, path, "macro");
    if (result.m_status != ExchangeStatus::Done) return result;
    MacroRecord macro;
    // The name comes from the file name, not from the "name" attribute that export writes. Play
    // times 1 and delay type 1 stay in force when "macroinfo" is missing.
    macro.m_name = NameFromFileName(path);
    macro.m_playTimes = 1;
    macro.m_delayType = kMinDelayType;
    if (doc.FindElement("macroinfo")) ReadMacroSettings(doc, macro);
    std::vector<MacroEventRecord> events;
    // A file without "macroitems" imports as a macro with no events.
    if (doc.FindElement("macroitems") && doc.IntoElement()) {
        bool overLimit = false;
        // Id 0 is a placeholder until the macro row exists; the loop below sets the real id.
        events = ReadEventItems(doc, 0, kMaxImportEvents, overLimit);
        if (overLimit) {
            result.m_status = ExchangeStatus::TooLarge;
            return result;
        }
    }

    // The macro row and its events share one transaction. A failed event insert, or a failed
    // commit, rolls back the macro row too, so nothing is left behind.
    SQLiteAutoTransaction transaction(&db);
    macro.m_macroId = db.InsertMacro(macro);
    bool ok = macro.m_macroId > 0;
    for (size_t i = 0; ok && i < events.size(); ++i) {
        events[i].m_macroId = macro.m_macroId;
        ok = db.InsertMacroEvent(events[i]) > 0;
    }
    if (!ok || !transaction.End()) {
        transaction.Rollback();
        result.m_status = ExchangeStatus::DatabaseFailed;
        return result;
    }
    result.m_macroId = macro.m_macroId;
    result.m_name = macro.m_name;
    return result;
}
