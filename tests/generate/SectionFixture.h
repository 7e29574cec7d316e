#pragma once

// A main window's worth of state for the section builders: a headless window with the chapter
// tree, the two editing controls, launch values, the installed item frames and answer-sheet
// documents in the test's own program-files folder, and the local service serving the
// generated sample content. The chapter-store hooks save and pack through the real packed
// files; the QR hook asks the file server and places its picture by address.

#include "LocalService.h"

#include "book/Json.h"
#include "generate/SectionContext.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "tree/ChapterTree.h"

#include <memory>
#include <string>
#include <vector>

class CSectionHostWindow;

class CSectionTest : public CServiceTest {
protected:
    CSectionTest();
    ~CSectionTest() override;

    // A JSON object written in UTF-8; it lives as long as the test.
    const JsonObject& Record(const std::string& utf8Json);
    // An exam or test section record with the given items (JSON objects, UTF-8).
    const JsonObject& SectionRecord(const std::string& type, const std::string& fileName,
                                    const std::vector<std::string>& items, const std::string& extraKeys = "");

    std::string BookFolder() const;
    // Opens the packed chapter in the control; false when it cannot be unpacked.
    bool OpenPackedChapter(const std::string& fileName, CHwpctrl& control);
    // The field's text, UTF-8.
    static std::string FieldText(CHwpctrl& control, const std::string& field);
    // Pictures and bookmarks of the document.
    static int CountControls(CHwpctrl& control, const std::string& kind);

    // The tree's top-level items and the children of an item, as "label|file|kind".
    std::vector<std::string> DescribeChildren(CTreeItem* parent) const;
    CTreeItem* SmallUnitItem() const { return m_smallUnit; }

    CMainWindowState& State() { return m_state; }
    CMainWindowState m_state;
    CHwpctrl m_work;
    CHwpctrl m_view;
    std::unique_ptr<CSectionContext> m_context;
    // Message box texts in UTF-8, in order.
    std::vector<std::string> m_messages;
    // openExistingChapter calls as "file|mode|extra".
    std::vector<std::string> m_reopened;

private:
    std::unique_ptr<CSectionHostWindow> m_window;
    CTreeItem* m_smallUnit = nullptr;
    std::vector<std::unique_ptr<JsonValue>> m_records;
};
