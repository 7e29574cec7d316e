// Writes the documents of the Tessaly comparison:
//   tessaly_bench_docs <folder> <count>
// makes <folder>/doc-NNN.hwp and, with the same paragraphs one a line, <folder>/doc-NNN.txt
// for LibreOffice. The documents differ in their text (drawn from Korean study-book
// sentences by a small deterministic generator), their length (half a page to three pages),
// their heading size and their line spacing, so that no two first pages are alike.

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kSentences[] = {
    "우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다.",
    "글쓴이는 고향의 풍경을 떠올리며 지나간 시절을 그리워한다.",
    "이 시에서 화자는 계절의 변화를 통해 삶의 무상함을 노래하고 있다.",
    "언어는 사회적 약속이므로 개인이 마음대로 바꿀 수 없다.",
    "훈민정음은 백성을 가르치는 바른 소리라는 뜻을 담고 있다.",
    "설명하는 글은 대상에 대한 정보를 객관적으로 전달하는 데 목적이 있다.",
    "인물 간의 갈등은 사건을 전개시키고 주제를 드러내는 역할을 한다.",
    "논설문에서 필자는 타당한 근거를 들어 자신의 주장을 펼친다.",
    "광합성은 빛에너지를 이용하여 이산화 탄소와 물로 양분을 만드는 과정이다.",
    "물체에 작용하는 알짜힘이 0이면 물체는 등속 직선 운동을 한다.",
    "조선 후기에는 상품 화폐 경제가 발달하면서 새로운 계층이 성장하였다.",
    "함수 y = ax + b의 그래프는 기울기가 a이고 y절편이 b인 직선이다.",
    "The passage suggests that reading widely builds a richer vocabulary.",
    "기후 변화에 대응하려면 개인과 사회가 함께 노력해야 한다.",
};
const char* const kTitles[] = {"국어 단원 평가", "과학 개념 정리", "사회 탐구 문제", "수학 기본 문제", "영어 독해 연습"};

struct CSequence {
    uint32_t state;
    size_t Next(size_t bound)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    }
};

std::vector<std::string> Paragraphs(int number, CSequence& sequence)
{
    std::vector<std::string> paragraphs;
    paragraphs.push_back(std::string(kTitles[sequence.Next(std::size(kTitles))]) + " " + std::to_string(number));
    const size_t count = 6 + sequence.Next(40);
    for (size_t item = 1; item <= count; ++item) {
        std::string text = std::to_string(item) + ". ";
        const size_t sentences = 1 + sequence.Next(4);
        for (size_t i = 0; i < sentences; ++i)
            text += std::string(kSentences[sequence.Next(std::size(kSentences))]) + " ";
        paragraphs.push_back(text);
    }
    return paragraphs;
}

bool WriteDocument(int number, const std::string& folder)
{
    CSequence sequence{static_cast<uint32_t>(number) * 2654435761u + 17u};
    const std::vector<std::string> paragraphs = Paragraphs(number, sequence);
    char stem[32];
    std::snprintf(stem, sizeof stem, "doc-%03d", number);

    CDocument document;
    CCharShape heading;
    heading.size = 14 + static_cast<double>(sequence.Next(8));
    heading.bold = true;
    document.SetTypingCharShape(heading);
    document.InsertText(paragraphs.front());
    CCharShape body;
    body.size = 9 + static_cast<double>(sequence.Next(3));
    document.SetTypingCharShape(body);
    document.SetLineSpacing(LineSpacingType::Percent, 130 + 10 * static_cast<double>(sequence.Next(5)));
    std::ofstream text(folder + "/" + stem + ".txt", std::ios::binary);
    text << paragraphs.front() << "\n";
    for (size_t i = 1; i < paragraphs.size(); ++i) {
        document.BreakParagraph();
        document.InsertText(paragraphs[i]);
        text << paragraphs[i] << "\n";
    }
    auto saved = SaveDocumentFile(document, folder + "/" + stem + ".hwp");
    if (!saved)
        std::fprintf(stderr, "tessaly_bench_docs: %s\n", saved.GetError().message.c_str());
    return saved.IsOk() && text.good();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fputs("usage: tessaly_bench_docs <folder> <count>\n", stderr);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    for (int number = 1; number <= count; ++number) {
        if (!WriteDocument(number, argv[1]))
            return 1;
    }
    return 0;
}
