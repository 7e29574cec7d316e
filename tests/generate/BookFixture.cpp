/*
 * Sets up a book test fixture whose build context writes packed chapters into the book folder,
 * then reads back what a build left behind. The constructor copies an executable from the build's
 * share folder into the test's program-files folder, turns on the action log, and creates the book
 * folder. It then gives the fixture a CBuildContext whose view callback only counts calls. The
 * helpers report packed .qxe files, the stored-chapter list, UTF-8 section names, the action log,
 * page texts of a PDF export, and the QR texts zbarimg finds in the document's pictures.
 */
#include "BookFixture.h"

#include "platform/text/Text.h"
#include "storage/ActionLog.h"
#include "storage/Folders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

CBookTest::CBookTest()
{
    // overwrite_existing keeps copy_file from throwing when an earlier run already left the file
    // in place.
    const std::string install = ProgramFiles() + "/drennick/sorvane/velmora";
    fs::copy_file(BinaryFolder() + "/../share/kestrin/drennick/sorvane/velmora/Sigilpress.exe",
                  install + "/Sigilpress.exe", fs::copy_options::overwrite_existing);
    EnableActionLog();
    // The start-up makes the book folder (and the work root that holds the log) before any
    // chapter is built.
    (void)BookFolder();
    // The callback captures this, so the context must not outlive the fixture; each call that
    // shows the view only increments m_viewShown.
    auto build = std::make_unique<CBuildContext>(State(), m_work, m_view, [this] { ++m_viewShown; });
    // The typed pointer is taken before the move, because build is empty afterwards and m_context
    // then owns the object.
    m_build = build.get();
    m_context = std::move(build);
}

bool CBookTest::Packed(const std::string& fileName) const
{
    // Only the file's existence is checked; for example "cover" looks for "<book
    // folder>/cover.qxe".
    return PathExists(BookFolder() + "/" + fileName + ".qxe");
}

std::vector<std::string> CBookTest::StoredChapters() const
{
    return {m_state.storedChapters.begin(), m_state.storedChapters.end()};
}

std::vector<std::string> CBookTest::SectionNames() const
{
    std::vector<std::string> names;
    // Names are kept in the ANSI encoding and converted one by one, in list order.
    for (const std::string& name : m_state.sectionNames)
        names.push_back(AnsiToUtf8Text(name));
    return names;
}

std::string CBookTest::ActionLog() const
{
    return AnsiToUtf8Text(ReadFile(GetActionLogPath()));
}

std::vector<std::string> CBookTest::PdfPageTexts(CHwpctrl& control, const std::string& name)
{
    const std::string pdf = BookFolder() + "/" + name + ".pdf";
    const std::string text = BookFolder() + "/" + name + ".txt";
    // EXPECT rather than ASSERT, so a failed export or conversion still returns whatever pages can
    // be read.
    EXPECT_TRUE(control.SaveDocumentAs(pdf, "PDF", ""));
    const std::string command = "pdftotext -layout '" + pdf + "' '" + text + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> pages;
    std::string all = ReadFile(text);
    size_t start = 0;
    // pdftotext ends each page with a form feed, so "a\fb\f" yields the pages "a" and "b", and
    // nothing after the last feed is returned.
    for (size_t feed = all.find('\f'); feed != std::string::npos; feed = all.find('\f', start)) {
        pages.push_back(all.substr(start, feed - start));
        start = feed + 1;
    }
    return pages;
}

std::string CBookTest::DecodeQrPicture(const std::string& path)
{
    // --raw prints only the decoded data and stderr is discarded, so a picture without a code
    // gives empty text.
    std::string text = RunAndRead("zbarimg --raw -q " + Quote(path) + " 2>/dev/null");
    // Only trailing newlines are stripped, so several codes in one picture stay newline-separated.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::vector<std::string> CBookTest::DecodeQrPictures(CHwpctrl& control)
{
    std::vector<std::string> texts;
    // One scratch file is overwritten for each picture and removed once after the loop.
    const std::string file = BookFolder() + "/picture-under-test";
    for (const auto& [id, object] : control.GetDocument().GetObjects()) {
        const auto* picture = std::get_if<CPicture>(&object);
        // Objects that are not pictures, and pictures without bytes, are skipped.
        if (!picture || !picture->bytes)
            continue;
        WriteFile(file, std::string(picture->bytes->begin(), picture->bytes->end()));
        std::string text = DecodeQrPicture(file);
        // Pictures that decode to nothing are left out; the rest keep the order in which
        // GetObjects yields them.
        if (!text.empty())
            texts.push_back(text);
    }
    fs::remove(file);
    return texts;
}
