/*
 * Builds the state a section builder needs without a real main window. The constructor sets
 * headless mode, copies the sample content into the shared service once, installs the item frames
 * in the test's own program-files folder, fills launch values, and builds a host window whose
 * chapter tree holds a root and one small unit. It then wires the context's store, reopen and QR
 * hooks to the real packed files and the file server, and it records message-box texts. The
 * destructor takes these down in reverse order.
 */
#include "SectionFixture.h"

#include "hwp/HwpPrimitives.h"
#include "net/ContentDownloads.h"
#include "net/HttpClient.h"
#include "net/PictureFetch.h"
#include "net/ServiceRequests.h"
#include "platform/text/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Window.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// The headless main window: it owns the tree control the builders add their entries to.
class CSectionHostWindow : public CWindow {
public:
    // The tree that State().tree points at; every builder inserts its entries here.
    CChapterTreeCtrl tree;

    CSectionHostWindow()
    {
        Create(WindowKind::TopLevel, nullptr, 102, MakeRect(0, 0, 800, 600), WS_POPUP | WS_VISIBLE, "host");
        tree.Create(WindowKind::TreeView, this, 1002, MakeRect(10, 10, 300, 500), WS_VISIBLE, "");
    }
    ~CSectionHostWindow() override { tree.DestroyWindow(); }
};

namespace {

std::string BuildTree()
{
    // The content and share trees are expected one level above the binary folder.
    return BinaryFolder() + "/..";
}

// The generated content goes into the shared service's content folder once per program.
void ServeSampleContent(const CLocalService& service)
{
    // Static, because the service is shared across the program's tests; overwrite_existing
    // replaces files left from an earlier run.
    static bool copied = false;
    if (copied)
        return;
    fs::copy(BuildTree() + "/content", service.ContentFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    copied = true;
}

// Saves the document as HWP, then packs it into the folder and deletes the saved source. If the
// save fails, nothing is packed or recorded. The control always ends holding a new document, via
// ResetDocument(1), for the next chapter.
void StoreAndPack(CHwpctrl& control, const std::string& folder, const std::string& fileName,
                  CMainWindowState* storedIn)
{
    if (control.SaveDocument(folder + "/" + fileName + ".hwp", "HWP")) {
        control.ResetDocument(0);
        PackChapter(folder, fileName, SourceDocument::Delete);
        // A chapter stored twice is listed once.
        if (storedIn && std::find(storedIn->storedChapters.begin(), storedIn->storedChapters.end(), fileName) ==
                            storedIn->storedChapters.end())
            storedIn->storedChapters.push_back(fileName);
    }
    control.ResetDocument(1);
}

} // namespace

CSectionTest::CSectionTest()
{
    setenv("KESTRIN_HEADLESS", "1", 1);
    ServeSampleContent(Service());

    // The frames go into the test's own program-files folder, since the code under test reads its
    // templates from there.
    const std::string install = ProgramFiles() + "/drennick/sorvane/velmora";
    fs::create_directories(install);
    fs::copy(BuildTree() + "/share/kestrin/drennick/sorvane/velmora/hwp_file", install + "/hwp_file",
             fs::copy_options::recursive);

    CLaunchValues& launch = State().run.launch;
    launch.clgNo = 7;
    launch.priNo = 11;
    launch.bookCode = "K24A";
    launch.mode = "create_velmora";
    // Kept in the ANSI code page, as the code under test compares and writes these values in ANSI.
    launch.bookTitle = Utf8ToAnsiText("고등 국어");
    launch.gradeName = Utf8ToAnsiText("고2");
    launch.formatSetName = "basic";
    State().run.bookFolder = BookFolder();

    m_window = std::make_unique<CSectionHostWindow>();
    // The context refers to the state and to both controls, which are members and outlive it,
    // since the destructor resets it first.
    m_context = std::make_unique<CSectionContext>(State(), m_work, m_view);
    State().mainWindow = m_window->GetHandle();
    State().tree = &m_window->tree;
    // The root entry has kind "all" under the book title; the small unit below it is kept as
    // m_smallUnit for tests.
    InsertChapterItem(m_window->tree, nullptr, std::make_unique<CChapterInfo>(launch.bookTitle, "", "all", ""));
    m_smallUnit = InsertChapterItem(m_window->tree, m_window->tree.GetRootItem(),
                                    std::make_unique<CChapterInfo>("sunit", "", "sunit", ""));

    m_context->storeChapter = [this](const std::string& fileName, CHwpctrl& control) {
        StoreAndPack(control, State().run.bookFolder, fileName, &State());
    };
    // Answer sheets are packed as "<section>_answer" but not added to storedChapters.
    m_context->storeAnswerChapter = [this](const std::string& sectionFileName, CHwpctrl& control) {
        StoreAndPack(control, State().run.bookFolder, sectionFileName + "_answer", nullptr);
    };
    m_context->openExistingChapter = [this](const std::string& fileName, const std::string& mode,
                                            const std::string& extra) {
        // The call is logged before unpacking, so a chapter that cannot be unpacked still shows up
        // in m_reopened while m_work stays as it was.
        m_reopened.push_back(fileName + "|" + mode + "|" + extra);
        const std::string document = UnpackChapter(State().run.bookFolder, fileName);
        if (document.empty())
            return;
        m_work.OpenDocument(document, "", kDocumentOptions);
        fs::remove(document);
        State().storedChapters.push_back(fileName);
    };
    m_context->placeItemQrImage = [this](uint32_t examKey, int32_t position) {
        // Nothing is placed unless the file server reports a QR picture for the key.
        if (CheckQrImage(examKey) != kTransferOk)
            return;
        // A 9 by 9 picture goes at the end of the position's QR field; a document without that
        // field gets none.
        if (m_work.GoToField("QR_CODE_AREA{{" + std::to_string(position) + "}}", kIntoField, kFieldEnd, kKeepFieldText))
            PlaceFloatingPicture(GetQrImageAddress(examKey), 9, 9, m_work);
    };
    m_work.SetPictureFetcher([](const std::string& address) { return FetchPictureFromAddress(address); });

    // Each box is recorded in UTF-8 and answered Ok, so no dialog waits for input.
    SetMessageBoxAnswerer([this](const CMessageBoxRequest& request) -> std::optional<MessageBoxAnswer> {
        m_messages.push_back(AnsiToUtf8Text(request.text));
        return MessageBoxAnswer::Ok;
    });
}

CSectionTest::~CSectionTest()
{
    // The answerer is cleared before teardown, so no later box reaches this fixture. The context
    // goes before the tree is emptied, and the window goes last.
    SetMessageBoxAnswerer(nullptr);
    m_context.reset();
    ClearChapterTree(m_window->tree);
    m_window.reset();
}

const JsonObject& CSectionTest::Record(const std::string& utf8Json)
{
    auto value = ParseJson(Utf8ToUtf16(utf8Json));
    // A parse failure fails the test, yet the function still returns the object of a default
    // JsonValue, so the caller can go on.
    EXPECT_TRUE(value && value->kind == JsonKind::Object) << utf8Json;
    if (!value)
        value = std::make_unique<JsonValue>();
    // Records are kept for the fixture's lifetime, so the returned reference stays valid.
    m_records.push_back(std::move(value));
    return m_records.back()->object;
}

const JsonObject& CSectionTest::SectionRecord(const std::string& type, const std::string& fileName,
                                              const std::vector<std::string>& items, const std::string& extraKeys)
{
    std::string list;
    for (const std::string& item : items)
        list += (list.empty() ? "" : ",") + item;
    // The format key is 111 for "s-exam" and 112 for any other type. extraKeys is spliced in raw
    // after "is_difficulty", so it must begin with a comma.
    return Record(R"({"section_type_id": ")" + type + R"(", "file_name": ")" + fileName +
                  R"(", "format_file_name": "기출", "format_file_key": )" + (type == "s-exam" ? "111" : "112") +
                  R"(, "section_name": "기출 문제", "sub_title": "서정 갈래", "p_no": 1, "bunit_name": "시와 노래",
                      "is_exam_key": 1, "is_difficulty": 1)" +
                  extraKeys + R"(, "exam_list": [)" + list + "]}");
}

std::string CSectionTest::BookFolder() const
{
    return GetBookFolder(m_state.run.launch.bookCode);
}

bool CSectionTest::OpenPackedChapter(const std::string& fileName, CHwpctrl& control)
{
    // Unpacked to a loose document, which is removed after opening whether or not the open
    // succeeded.
    const std::string document = UnpackChapter(BookFolder(), fileName);
    if (document.empty())
        return false;
    const bool opened = control.OpenDocument(document, "", kDocumentOptions);
    fs::remove(document);
    return opened;
}

std::string CSectionTest::FieldText(CHwpctrl& control, const std::string& field)
{
    return AnsiToUtf8Text(control.ReadFieldText(field));
}

int CSectionTest::CountControls(CHwpctrl& control, const std::string& kind)
{
    int count = 0;
    // Counts controls whose kind string matches exactly, e.g. "bokm" for bookmarks.
    for (CHwpControlPtr item = control.FirstControl(); item; item = item->NextControl())
        count += item->ControlKind() == kind ? 1 : 0;
    return count;
}

std::vector<std::string> CSectionTest::DescribeChildren(CTreeItem* parent) const
{
    std::vector<std::string> children;
    const CChapterTreeCtrl& tree = m_window->tree;
    // A null parent lists the top-level items.
    for (CTreeItem* item = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); item;
         item = tree.GetNextSiblingItem(item)) {
        const CChapterInfo* entry = CChapterTreeCtrl::GetEntry(item);
        // Each entry reads label|file|kind|extra, and an item with no entry reads "?".
        children.push_back(entry ? AnsiToUtf8Text(entry->label) + "|" + entry->fileName + "|" + entry->kind +
                                       "|" + entry->extraText
                                 : "?");
    }
    return children;
}
