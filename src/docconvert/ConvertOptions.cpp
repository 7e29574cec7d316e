/*
 * Turns the command line into a CConvertPlan. Options set the settings, worker count and batch
 * format; the other arguments become names. With --to every name is an input whose output
 * NameOutputs derives. Without it exactly two names are needed, and the format is read from the
 * second one's extension. Checks that span options run after the whole line is read, so option
 * order does not matter to them.
 */
#include "docconvert/ConvertOptions.h"

#include "docengine/render/DocumentRender.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

const char* const kConvertUsage =
    "usage: kestrin-convert [options] INPUT OUTPUT.pdf|OUTPUT.png|OUTPUT.txt|OUTPUT.hwpx\n"
    "       kestrin-convert [options] --to pdf|png|txt|hwpx [--out-dir DIR] INPUT...\n"
    "\n"
    "Converts documents to PDF, page pictures (PNG) or plain text. The output's extension,\n"
    "or --to, picks the format; with --to every output is named after its input, beside it\n"
    "or in DIR.\n"
    "\n"
    "options:\n"
    "  --to FORMAT      pdf, png, txt or hwpx, for every input\n"
    "  --out-dir DIR    write the outputs into DIR (made if missing)\n"
    "  --all-pages      PNG: every page, as NAME-1.png, NAME-2.png, ... (default: the first page)\n"
    "  --dpi N          PNG resolution in dots per inch, 10 to 1200 (default 96)\n"
    "  --jobs N         documents converted at the same time (default: one per processor)\n"
    "  --quiet          no progress line, errors only\n"
    "  --help           this text\n";

namespace {

// Only ASCII letters are lowered; every other byte passes unchanged.
std::string Lowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower;
}

std::optional<OutputFormat> FormatNamed(std::string_view name)
{
    const std::string lower = Lowercase(name);
    if (lower == "pdf")
        return OutputFormat::Pdf;
    if (lower == "png")
        return OutputFormat::Png;
    // "text" is accepted here as a --to name; FormatOfOutputName refuses it as an extension.
    if (lower == "txt" || lower == "text")
        return OutputFormat::Text;
    if (lower == "hwpx")
        return OutputFormat::Hwpx;
    return std::nullopt;
}

const char* ExtensionOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Pdf:
        return ".pdf";
    case OutputFormat::Png:
        return ".png";
    case OutputFormat::Text:
        return ".txt";
    case OutputFormat::Hwpx:
        return ".hwpx";
    }
    // Reached only for a value outside the named formats.
    return "";
}

std::optional<int> ReadWholeNumber(std::string_view text)
{
    int value = 0;
    // The whole text must be a decimal int: "96" reads, while "96dpi", " 96", "+96" and values too
    // large for int give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Error UsageError(const std::string& message)
{
    return MakeError(ErrorKind::Invalid, message);
}

// The outputs of a batch, named after their inputs; two inputs that would write one output
// (a.hwp and a.hwpx, or two folders' a.hwp into one --out-dir) are refused before anything is
// written.
Result<std::vector<CConvertJob>> NameOutputs(const std::vector<std::string>& inputs, OutputFormat format,
                                             const std::string& outputFolder)
{
    std::vector<CConvertJob> jobs;
    std::set<std::string> outputs;
    for (const std::string& input : inputs) {
        const fs::path source(input);
        // Without --out-dir each output sits beside its input; with it, every output goes into
        // that one folder.
        const fs::path folder = outputFolder.empty() ? source.parent_path() : fs::path(outputFolder);
        std::string output = (folder / source.stem()).string() + ExtensionOf(format);
        // Outputs are compared after weakly_canonical, so "out/a.pdf" and "out/./a.pdf" count as
        // one; the first clash refuses the whole batch.
        if (!outputs.insert(fs::weakly_canonical(output).string()).second)
            return UsageError("two inputs would write the same output " + output + "; convert them separately");
        jobs.push_back({input, std::move(output)});
    }
    return jobs;
}

} // namespace

std::optional<OutputFormat> FormatOfOutputName(std::string_view path)
{
    // Example: "book.PDF" gives ".PDF", looked up as pdf; "book" has no extension and gives no
    // format.
    const std::string extension = fs::path(path).extension().string();
    if (extension.empty())
        return std::nullopt;
    const std::optional<OutputFormat> format = FormatNamed(std::string_view(extension).substr(1));
    // "text" names a format for --to but is no file extension.
    if (format && Lowercase(extension) == ".text")
        return std::nullopt;
    return format;
}

Result<CConvertPlan> ParseConvertArguments(const std::vector<std::string>& arguments, int processors)
{
    CConvertPlan plan;
    // A processor count below 1 still gives one worker; the count is capped at the number of jobs
    // at the end.
    plan.workers = std::max(1, processors);
    std::optional<OutputFormat> batchFormat;
    std::string outputFolder;
    std::vector<std::string> names;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Help stops parsing where it stands: arguments after it go unchecked, but an error before
        // it has already returned.
        if (argument == "--help" || argument == "-h") {
            plan.helpAsked = true;
            return plan;
        }
        if (argument == "--all-pages") {
            plan.settings.pngPages = PngPages::All;
        } else if (argument == "--quiet") {
            plan.quiet = true;
        } else if (argument == "--to" && hasValue) {
            // A value option takes the next argument whatever it is, so "--out-dir --quiet" uses
            // "--quiet" as the folder. A repeated --to replaces the earlier format.
            batchFormat = FormatNamed(arguments[++i]);
            if (!batchFormat)
                return UsageError("unknown format \"" + arguments[i] + "\": use pdf, png, txt or hwpx");
        } else if (argument == "--out-dir" && hasValue) {
            outputFolder = arguments[++i];
        } else if (argument == "--dpi" && hasValue) {
            const std::optional<int> dpi = ReadWholeNumber(arguments[++i]);
            if (!dpi || *dpi < kMinimumDotsPerInch || *dpi > kMaximumDotsPerInch)
                return UsageError("--dpi takes a whole number from 10 to 1200, not \"" + arguments[i] + "\"");
            plan.settings.dotsPerInch = *dpi;
        } else if (argument == "--jobs" && hasValue) {
            const std::optional<int> jobs = ReadWholeNumber(arguments[++i]);
            if (!jobs || *jobs < 1 || *jobs > 256)
                return UsageError("--jobs takes a whole number from 1 to 256, not \"" + arguments[i] + "\"");
            plan.workers = *jobs;
        } else if (argument == "--") {
            // After "--" every argument is a name, even one starting with '-'.
            names.insert(names.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A value option that is the last argument reaches this branch and is reported as
            // needing a value.
            const bool takesValue =
                argument == "--to" || argument == "--out-dir" || argument == "--dpi" || argument == "--jobs";
            return UsageError(takesValue ? argument + " needs a value" : "unknown option " + argument);
        } else {
            // A lone "-" is not treated as an option and counts as a name.
            names.push_back(argument);
        }
    }

    // --to makes every name an input, and --out-dir applies only on this path.
    if (batchFormat) {
        if (names.empty())
            return UsageError("no input documents given");
        plan.settings.format = *batchFormat;
        auto jobs = NameOutputs(names, *batchFormat, outputFolder);
        if (!jobs)
            return jobs.GetError();
        plan.jobs = std::move(*jobs);
    } else {
        // Without --to, "in.hwp out.pdf extra" is refused rather than guessed.
        if (names.size() != 2)
            return UsageError("give one input and one output, or --to FORMAT with the inputs");
        const std::optional<OutputFormat> format = FormatOfOutputName(names[1]);
        if (!format)
            return UsageError("the output " + names[1] + " must end in .pdf, .png, .txt or .hwpx");
        // With a single output, --out-dir is refused rather than applied to the given name.
        if (!outputFolder.empty())
            return UsageError("--out-dir goes with --to; with one output, name it in full");
        plan.settings.format = *format;
        plan.jobs.push_back({names[0], names[1]});
    }
    // Checked once the format is known, so --all-pages may come before or after --to or the output
    // name.
    if (plan.settings.pngPages == PngPages::All && plan.settings.format != OutputFormat::Png)
        return UsageError("--all-pages is for PNG output");
    // Example: 8 processors and 3 jobs give 3 workers. Jobs are never empty here, so at least one
    // worker remains.
    plan.workers = std::min<int>(plan.workers, static_cast<int>(plan.jobs.size()));
    return plan;
}
