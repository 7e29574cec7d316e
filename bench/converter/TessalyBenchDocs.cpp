// Writes the documents of the Tessaly comparison:
//   tessaly_bench_docs <folder> <count>
// makes <folder>/doc-NNN.hwp and, for LibreOffice, the same paragraphs one a line in
// <folder>/doc-NNN.txt with their styles in <folder>/doc-NNN.style ("heading_pt body_pt
// line_percent", the face is the engine's default), from which the comparison writes a styled
// document of its own. The documents differ in their text (drawn from Korean study-book
// sentences by a small deterministic generator), their length (half a page to three pages),
// their heading size and their line spacing, so that no two first pages are alike.

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Sentences of a science, history and language workbook; every document draws its own mix.
const char* const kSentences[] = {
    "광합성은 빛에너지를 이용하여 이산화 탄소와 물로 양분을 만드는 과정이다.",
    "물체에 작용하는 알짜힘이 0이면 물체는 등속 직선 운동을 한다.",
    "조선 후기에는 상품 화폐 경제가 발달하면서 새로운 계층이 성장하였다.",
    "함수 y = ax + b의 그래프는 기울기가 a이고 y절편이 b인 직선이다.",
    "The passage suggests that reading widely builds a richer vocabulary.",
    "기후 변화에 대응하려면 개인과 사회가 함께 노력해야 한다.",
    "세포막은 물질이 드나드는 것을 조절하여 세포 안의 환경을 일정하게 유지한다.",
    "삼국 시대의 고분 벽화에는 당시 사람들의 생활 모습이 잘 드러나 있다.",
    "직각삼각형에서 빗변의 길이의 제곱은 다른 두 변의 길이의 제곱의 합과 같다.",
    "비유와 상징은 시에서 말하고자 하는 바를 함축적으로 전달하는 표현 방법이다.",
    "지구의 자전으로 낮과 밤이 생기고, 공전으로 계절의 변화가 나타난다.",
    "시장에서는 수요와 공급이 만나는 곳에서 가격과 거래량이 결정된다.",
    "Students who plan their study time tend to remember more of what they read.",
    "산과 염기가 만나면 중화 반응이 일어나 물과 염이 생긴다.",
};
const char* const kTitles[] = {"과학 개념 정리", "사회 탐구 문제", "수학 기본 문제", "영어 독해 연습", "국어 어휘 점검"};

template <size_t N>
const char* Pick(const char* const (&list)[N], std::minstd_rand& random)
{
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

int Between(int low, int high, std::minstd_rand& random)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::vector<std::string> Paragraphs(int number, std::minstd_rand& random)
{
    std::vector<std::string> paragraphs;
    paragraphs.push_back(std::string(Pick(kTitles, random)) + " " + std::to_string(number));
    const int count = Between(6, 45, random);
    for (int item = 1; item <= count; ++item) {
        std::string text = std::to_string(item) + ". ";
        for (int sentences = Between(1, 4, random); sentences > 0; --sentences)
            text += std::string(Pick(kSentences, random)) + " ";
        paragraphs.push_back(text);
    }
    return paragraphs;
}

bool WriteDocument(int number, const std::string& folder)
{
    // Seeded by the number, so a document is the same on every run.
    std::minstd_rand random(static_cast<uint32_t>(number));
    const std::vector<std::string> paragraphs = Paragraphs(number, random);
    char stem[32];
    std::snprintf(stem, sizeof stem, "doc-%03d", number);

    CDocument document;
    CCharShape heading;
    heading.size = Between(14, 21, random);
    heading.bold = true;
    document.SetTypingCharShape(heading);
    document.InsertText(paragraphs.front());
    CCharShape body;
    body.size = Between(9, 11, random);
    const double lineSpacing = 10.0 * Between(13, 17, random);
    document.SetTypingCharShape(body);
    document.SetLineSpacing(LineSpacingType::Percent, lineSpacing);
    std::ofstream style(folder + "/" + stem + ".style", std::ios::binary);
    style << heading.size << " " << body.size << " " << lineSpacing << "\n";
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
    return saved.IsOk() && text.good() && style.good();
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
