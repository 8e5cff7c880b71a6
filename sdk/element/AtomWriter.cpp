/*
 * Builds the XML of a member entry or an event entry in a tinyxml2 document. StartEntryDocument
 * empties the document and makes the root, then the writers append children in the order they must
 * appear. WriteUserEntry hands its author and hCard parts to WriteAtomAuthor and WriteUserVCard.
 * Checks sit between the appends, so a false result can come after part of the tree exists. Once a
 * writer has returned true, PrintCompact turns the document into the text to send.
 */
#include "sdk/element/AtomWriter.h"

#include "sdk/element/AtomReaderSupport.h"
#include "sdk/element/AtomValues.h"
#include "sdk/element/SplitString.h"

namespace Corvane::SDK {
namespace {

using AtomReading::Guarded;
using tinyxml2::XMLElement;

// A plain element whose only child is its text, also when that is empty.
void AppendText(XMLElement& parent, const char* name, const std::string& text) {
    parent.InsertNewChildElement(name)->SetText(text.c_str());
}

// An empty text leaves the element out altogether, where AppendText would write an empty one.
void AppendTextIfAny(XMLElement& parent, const char* name, const std::string& text) {
    if (!text.empty()) AppendText(parent, name, text);
}

// The document owns the returned div; callers nest further divs in it or set its text.
XMLElement& AppendDiv(XMLElement& parent, const char* divClass) {
    XMLElement* div = parent.InsertNewChildElement("div");
    div->SetAttribute("class", divClass);
    return *div;
}

void AppendTextDiv(XMLElement& parent, const char* divClass, const std::string& text) {
    AppendDiv(parent, divClass).SetText(text.c_str());
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The all-zero "no date" value fails at the year. A second of 60 fails too, and the day is held to
// 31 whatever the month.
bool IsWritableDate(const AtomDateTime& date) {
    return date.year >= 1 && InRange(date.month, 1, 12) && InRange(date.day, 1, 31) && InRange(date.hour, 0, 23) &&
           InRange(date.minute, 0, 59) && InRange(date.second, 0, 59);
}

std::string JoinRoles(const std::vector<std::string>& roles) {
    std::string joined;
    for (const std::string& role : roles) {
        if (role.empty()) continue;
        // The comma depends on what is already joined, not on the position, so {"", "FTP", "",
        // "MCC"} gives "FTP,MCC".
        if (!joined.empty()) joined += ',';
        joined += role;
    }
    return joined;
}

// A note reads back as written only when ";" and the first "=" still find its
// key and value, and the key is not blank.
bool IsWritableNote(const VCardNote& note) {
    // An "=" in the value is harmless: "a=b=c" splits back into "a" and "b=c". In the key it would
    // move the split.
    return !TrimBlanks(note.key).empty() && note.key.find_first_of("=;") == std::string::npos &&
           note.value.find(';') == std::string::npos;
}

}  // namespace

bool WriteUserEntry(const UserEntryInfo& info, tinyxml2::XMLDocument& document) {
    return Guarded([&] {
        // The document is cleared before the first check, so even a refused record costs the
        // caller its old content.
        XMLElement& root = StartEntryDocument(document);
        if (info.title.empty()) return false;
        AppendText(root, "title", info.title);
        if (info.id.empty()) return false;
        AppendText(root, "id", info.id);
        WriteAtomAuthor(info.author, &root);
        if (!IsWritableDate(info.updated)) return false;
        AppendText(root, "updated", FormatAtomDateTime(info.updated));
        // The content stays unlinked until its hCard is complete. The document owns unlinked nodes
        // too, so the early return does not leak it.
        XMLElement* content = document.NewElement("content");
        if (!WriteUserVCard(info.vcard, content)) return false;
        root.InsertEndChild(content);
        return true;
    });
}

bool WriteUserVCard(const UserVCardInfo& vcard, XMLElement* content) {
    if (content == nullptr) return false;
    return Guarded([&] {
        content->SetAttribute("type", "xhtml");
        XMLElement& card = AppendDiv(*content, "vcard");
        if (vcard.fn.empty()) return false;
        AppendTextDiv(card, "fn", vcard.fn);
        // The "n" div is written even when both names are empty, as "role", "tz" and "lang" are
        // without a value.
        XMLElement& name = AppendDiv(card, "n");
        if (!vcard.familyName.empty()) AppendTextDiv(name, "family-name", vcard.familyName);
        if (!vcard.givenName.empty()) AppendTextDiv(name, "given-name", vcard.givenName);
        AppendTextDiv(card, "role", JoinRoles(vcard.roles));
        if (!vcard.title.empty()) AppendTextDiv(card, "title", vcard.title);
        if (!vcard.email.empty()) AppendTextDiv(card, "email", vcard.email);
        if (!vcard.notes.empty()) {
            std::string notes;
            for (const VCardNote& note : vcard.notes) {
                // One unwritable note fails the whole card instead of being skipped.
                if (!IsWritableNote(note)) return false;
                if (!notes.empty()) notes += ';';
                // Two notes a=1 and b with an empty value give "a=1;b=".
                notes += note.key + '=' + note.value;
            }
            AppendTextDiv(card, "note", notes);
        }
        // 540 minutes become "+09:00", -330 become "-05:30".
        AppendTextDiv(card, "tz", FormatVCardTimeZone(vcard.tz));
        AppendTextDiv(card, "lang", vcard.lang);
        return true;
    });
}

bool WriteAtomAuthor(const AtomPersonInfo& person, XMLElement* parent) {
    if (parent == nullptr) return false;
    return Guarded([&] {
        // Made before the texts are looked at, so a person without name and uri gives an empty
        // "author".
        XMLElement* author = parent->InsertNewChildElement("author");
        AppendTextIfAny(*author, "name", person.name);
        AppendTextIfAny(*author, "uri", person.uri);
        return true;
    });
}

bool WriteEventEntry(const EventEntryInfo& info, tinyxml2::XMLDocument& document) {
    return Guarded([&] {
        XMLElement& root = StartEntryDocument(document);
        AppendTextIfAny(root, "program_id", info.programId);
        AppendTextIfAny(root, "program_name", info.programName);
        AppendTextIfAny(root, "target_item_program_id", info.targetItemProgramId);
        AppendTextIfAny(root, "target_item_program_name", info.targetItemProgramName);
        AppendTextIfAny(root, "coverage_id", info.coverageId);
        AppendTextIfAny(root, "coverage_name", info.coverageName);
        AppendTextIfAny(root, "target_item_coverage_id", info.targetItemCoverageId);
        AppendTextIfAny(root, "target_item_coverage_name", info.targetItemCoverageName);
        // Event dates pass no range check: an all-zero date is written as "0000-00-00 00:00:00".
        AppendText(root, "start_date", FormatEventDateTime(info.startDate));
        AppendText(root, "end_date", FormatEventDateTime(info.endDate));
        AppendTextIfAny(root, "media", info.media);
        AppendTextIfAny(root, "data1", info.data1);
        AppendTextIfAny(root, "data2", info.data2);
        return true;
    });
}

XMLElement& StartEntryDocument(tinyxml2::XMLDocument& document) {
    document.Clear();
    // tinyxml2 adds the "<?" and "?>" itself. The declaration must go in before the root to be
    // printed first.
    document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
    XMLElement* root = document.NewElement("entry");
    // A default namespace, so the children without a prefix belong to it too.
    root->SetAttribute("xmlns", AtomNamespace);
    document.InsertEndChild(root);
    return *root;
}

std::string PrintCompact(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    // CStrSize counts the closing null character, which must not become part of the string.
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

}  // namespace Corvane::SDK
